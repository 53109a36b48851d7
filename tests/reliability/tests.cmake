# The real DLL for many rounds in one process under Wine (Wine only).
if(WIN32)
  zav_test(soak_tests reliability/SoakTest.cpp support/ChildProcess.cpp)
  target_link_libraries(soak_tests PRIVATE psapi comctl32)
  # It registers the class beneath HKEY_CLASSES_ROOT and exports all of it.
  set_tests_properties(soak_tests PROPERTIES RESOURCE_LOCK zavabout_class_registration)
endif()

# Fault sweeps over the About box's operations (native; the program is empty on Windows).
zav_test(about_box_fault_sweep_tests reliability/AboutBoxFaultSweepTest.cpp)
# It writes HKEY_LOCAL_MACHINE\Software\Varnholt, as the SKU tests do.
set_tests_properties(about_box_fault_sweep_tests PROPERTIES RESOURCE_LOCK product_install_key)
