// The resource numbers of varnolt.rc, shared by the program and the resource compiler.
#pragma once

#define IDD_MAIN 102
#define IDR_MAINFRAME 128

#define IDC_DAT_PATH 1000
#define IDC_BROWSE 1001
#define IDC_CONVERT 1002
#define IDC_EXIT 1003
#define IDC_VOLUME 1004
#define IDC_UNIT_15 1005
#define IDC_UNIT_20 1006
#define IDC_UNIT_30 1007
#define IDC_UNIT_60 1008
#define IDC_CH3 1009
#define IDC_CH4 1010
#define IDC_CH5 1011

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
