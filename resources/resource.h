// Resource identifiers of ZAVAbout.dll.
#pragma once

#define IDS_PROJNAME 100         // "ZAVAbout"
#define IDS_COLUMN_MODULE 101    // column titles of the module list
#define IDS_COLUMN_VERSION 102
#define IDS_COLUMN_SIZE 103
#define IDS_MENU_COPY 104        // the module list's context menu
#define IDS_PRODUCT_NAME 204     // About-box texts
#define IDS_DISPLAY_VERSION 205
#define IDS_SUPPORT_EMAIL 207
#define IDS_SUPPORT_PHONE 208
#define IDS_SUPPORT_WEBSITE 209
#define IDS_DEFAULT_SKU 210

#define IDR_ZAVEXTENSION 101     // registry script, type "REGISTRY"
#define IDD_MODULE_PAGE 201      // module list page
#define IDC_MODULE_LIST 201      // its list-view control
#define IDI_PRODUCT 202          // icon group
#define IDB_BANNER 203           // About-box banner

#define IDM_COPY_MODULES 40001   // the module list's "Copy" command
