# Registration-free use under Wine, in a clean prefix where nothing of either DLL is registered:
# the assembly manifests of ZAVAbout.dll and of the stand-in component AboutPanel.dll, both made by
# ZAVRegCapture.exe --format manifest, beside them; a C++ client whose application manifest names
# ZAVAbout's assembly creates the class by CLSID and by both ProgIDs and gets its type information, and
# fails without that manifest; the host program, whose manifest names both, shows the About box.
#   -DPREFIXES=<clean prefixes> -DCAPTURE=<exe> -DDLL=<ZAVAbout.dll> -DABOUTPANEL=<AboutPanel.dll>
#   -DHOST=<KeldrunHost.exe> -DCLIENT=<RegistrationFreeClient.exe> -DWORK=<dir>
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/CleanPrefixes.cmake)
set(clsid "{6A1D4E22-85C3-4B7E-9F02-3C8D71A5B640}")

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/app)
foreach(file ${DLL} ${ABOUTPANEL} ${HOST} ${CLIENT})
  get_filename_component(name ${file} NAME)
  file(COPY_FILE ${file} ${WORK}/app/${name})
endforeach()
clone_prefix(registration_free)
windows_path(${CAPTURE} capture)

# The assemblies, from captures of the copies (a capture leaves the registry as it was).
set(dependencies "")
foreach(assembly ZAVAbout AboutPanel)
  windows_path(${WORK}/app/${assembly}.dll dll)
  in_prefix(${registration_free} OUTPUT_FILE ${WORK}/app/${assembly}.manifest COMMAND ${capture} --format manifest ${dll})
  file(READ ${WORK}/app/${assembly}.manifest manifest)
  if(NOT manifest MATCHES "<assemblyIdentity type=\"win32\" name=\"${assembly}\" version=\"([0-9.]+)\" processorArchitecture=\"([a-z0-9]+)\" />")
    fail("${assembly}.manifest has no identity of its own:\n${manifest}")
  endif()
  set(identity_${assembly} "<assemblyIdentity type=\"win32\" name=\"${assembly}\" version=\"${CMAKE_MATCH_1}\" processorArchitecture=\"${CMAKE_MATCH_2}\" />")
  message(STATUS "${assembly}: ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
endforeach()

# application_manifest(program assemblies...): <program>.manifest beside it, depending on them.
function(application_manifest program)
  set(text "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n")
  string(APPEND text "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n")
  foreach(assembly ${ARGN})
    string(APPEND text "  <dependency><dependentAssembly>${identity_${assembly}}</dependentAssembly></dependency>\n")
  endforeach()
  string(APPEND text "</assembly>\n")
  file(WRITE ${WORK}/app/${program}.manifest "${text}")
endfunction()

in_prefix(${registration_free} EXPECT 1 COMMAND reg query "HKCR\\CLSID\\${clsid}")
in_prefix(${registration_free} EXPECT 1 COMMAND reg query "HKCR\\CLSID\\{2F8B9C30-14E6-4D5A-8C7B-E91A06D3F25C}")
get_filename_component(client ${CLIENT} NAME)
windows_path(${WORK}/app/${client} client_path)
windows_path(${WORK}/app/ZAVAbout.dll dll)
# Without a manifest nothing is found: nothing is registered.
in_prefix(${registration_free} EXPECT 4 COMMAND ${client_path} ${dll})
application_manifest(${client} ZAVAbout)
in_prefix(${registration_free} EXPECT any COMMAND ${client_path} ${dll})
if(NOT wine_rc EQUAL 0)
  fail("the client with ZAVAbout's assembly exited with ${wine_rc}: ${wine_output}")
endif()
message(STATUS "client: ${wine_output}")

application_manifest(KeldrunHost.exe ZAVAbout AboutPanel)
windows_path(${WORK}/app/KeldrunHost.exe host)
windows_path(${WORK}/report.txt report)
in_prefix(${registration_free} ENV ZAV_ABOUTPANEL_REPORT=${report} COMMAND ${host} /about ${dll})
file(READ ${WORK}/report.txt shown)
foreach(line "extension ${clsid}: 1 page(s), AddPages 0x00000000" "page 1 \"Keldrun\"")
  string(FIND "${shown}" "${line}" at)
  if(at EQUAL -1)
    fail("the registration-free About box lacks ${line}:\n${shown}")
  endif()
endforeach()
in_prefix(${registration_free} EXPECT 1 COMMAND reg query "HKCR\\CLSID\\${clsid}")
message(STATUS "registration-free: the client and the About box worked with nothing registered")
stop_prefixes()
