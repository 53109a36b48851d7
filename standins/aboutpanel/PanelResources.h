// Resource identifiers of AboutPanel.dll.
#pragma once

#define IDD_GENERAL_PAGE 100
#define IDC_BANNER 101
#define IDC_NAME 102
#define IDC_VERSION 103
#define IDC_SKU 104
#define IDC_SUPPORT_GROUP 105
#define IDC_PHONE 106
#define IDC_WEBSITE 107
