/*
 * Builds the about box from the dialog template IDD_ABOUTBOX.
 */
#include "app/AboutDlg.h"

#include "res/ResourceIds.h"

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX) {}
