' A script client of the registered class: created by its version-independent ProgID, its type
' name read from the type library. cscript ends with 0 even after a script error, so every step
' checks Err and the script ends with its own exit code.
Option Explicit
Dim extension, name
On Error Resume Next
Set extension = CreateObject("ZAVAbout.ZAVExtension")
If Err.Number <> 0 Then
  WScript.Echo "CreateObject failed: 0x" & Hex(Err.Number) & " " & Err.Description
  WScript.Quit 2
End If
name = TypeName(extension)
If Err.Number <> 0 Then
  WScript.Echo "TypeName failed: 0x" & Hex(Err.Number) & " " & Err.Description
  WScript.Quit 3
End If
WScript.Echo name
Set extension = Nothing
If name <> "IZAVExtension" Then WScript.Quit 4
WScript.Quit 0
