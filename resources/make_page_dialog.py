#!/usr/bin/env python3
"""Writes module_page.dlg: dialog 201, the module list page, as a classic dialog template.

The template is written here rather than by a DIALOG statement because windres stores a control
class given by name in upper case ("SYSLISTVIEW32"); written here, the list view's class is
"SysListView32" exactly. Class names compare without case when the dialog is created, so both
work; this keeps the name as the platform writes it. about.rc carries the file as resource type 5
(RT_DIALOG). Run from this directory after changing the page: python3 make_page_dialog.py
"""
import struct

WS_CHILD, WS_VISIBLE, WS_BORDER, WS_TABSTOP, WS_GROUP = 0x40000000, 0x10000000, 0x00800000, 0x00010000, 0x00020000
WS_CAPTION, WS_SYSMENU = 0x00C00000, 0x00080000
DS_MODALFRAME, DS_SETFONT = 0x80, 0x40
LVS_REPORT, LVS_SINGLESEL, LVS_NOSORTHEADER = 0x0001, 0x0004, 0x8000
SS_LEFT, SS_ICON = 0x0000, 0x0003
STATIC = 0x0082  # the predefined class ordinal of "Static"
NO_ID = 0xFFFF
IDD_MODULE_PAGE, IDC_MODULE_LIST, IDI_PRODUCT = 201, 201, 202

DIALOG = dict(style=WS_CHILD | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT,
              rect=(0, 0, 248, 226), caption="Keldrun", font=(8, "MS Sans Serif"))
# (class, text, id, style, x, y, cx, cy); a class or text that is an int is an ordinal.
CONTROLS = [
    ("SysListView32", "List1", IDC_MODULE_LIST,
     WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_NOSORTHEADER, 7, 46, 234, 173),
    (STATIC, "Keldrun", NO_ID, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 44, 13, 76, 8),
    (STATIC, IDI_PRODUCT, NO_ID, WS_CHILD | WS_VISIBLE | SS_ICON, 12, 14, 21, 20),
    (STATIC, "Version 1.0", NO_ID, WS_CHILD | WS_VISIBLE | WS_GROUP | SS_LEFT, 44, 26, 36, 8),
]


def text(value):
    """A name-or-ordinal field: 0xFFFF and the ordinal, or a NUL-terminated UTF-16 string."""
    if isinstance(value, int):
        return struct.pack("<HH", 0xFFFF, value)
    return value.encode("utf-16-le") + b"\0\0"


def align(data):
    return data + b"\0" * (-len(data) % 4)


def template():
    x, y, cx, cy = DIALOG["rect"]
    data = struct.pack("<IIHhhhh", DIALOG["style"], 0, len(CONTROLS), x, y, cx, cy)
    data += text("") + text("") + text(DIALOG["caption"])  # no menu, the default dialog class
    points, face = DIALOG["font"]
    data += struct.pack("<H", points) + text(face)
    for class_name, title, control_id, style, x, y, cx, cy in CONTROLS:
        data = align(data)
        data += struct.pack("<IIhhhhH", style, 0, x, y, cx, cy, control_id)
        data += text(class_name) + text(title) + struct.pack("<H", 0)  # no creation data
    return align(data)


if __name__ == "__main__":
    with open("module_page.dlg", "wb") as out:
        out.write(template())
