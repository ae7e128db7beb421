// A Visual Basic 6 project as the development environment saves it
// (written by hand from the published .vbp/.frm text syntax): a form with
// a text box, two command buttons and a label, and event code. Texts are
// GBK (the sources are compiled to GBK) with CR LF line ends.
#pragma once

#include <string>

namespace calvone::test {

inline std::string Crlf(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

inline const char* const kProject =
    "Type=Exe\n"
    "Form=Form1.frm\n"
    "Reference=*\\G{00020430-0000-0000-C000-000000000046}#2.0#0#..\\..\\WINDOWS\\system32\\stdole2.tlb#OLE Automation\n"
    "Startup=\"Form1\"\n"
    "Command32=\"\"\n"
    "Name=\"Project1\"\n"
    "ExeName32=\"Project1.exe\"\n";

inline const char* const kFormControls =
    "VERSION 5.00\n"
    "Begin VB.Form Form1 \n"
    "   Caption         =   \"计算器\"\n"
    "   ClientHeight    =   3195\n"
    "   ClientLeft      =   60\n"
    "   ClientTop       =   345\n"
    "   ClientWidth     =   4680\n"
    "   LinkTopic       =   \"Form1\"\n"
    "   ScaleHeight     =   3195\n"
    "   ScaleWidth      =   4680\n"
    "   StartUpPosition =   3  '窗口缺省\n"
    "   Begin VB.TextBox Text1 \n"
    "      Height          =   375\n"
    "      Left            =   240\n"
    "      TabIndex        =   2\n"
    "      Text            =   \"0\"\n"
    "      Top             =   240\n"
    "      Width           =   1935\n"
    "   End\n"
    "   Begin VB.CommandButton Command1 \n"
    "      Caption         =   \"OK\"\n"
    "      Height          =   495\n"
    "      Left            =   2400\n"
    "      TabIndex        =   0\n"
    "      Top             =   240\n"
    "      Width           =   1215\n"
    "   End\n"
    "   Begin VB.CommandButton Command2 \n"
    "      Caption         =   \"计算\"\n"
    "      Height          =   495\n"
    "      Left            =   2400\n"
    "      TabIndex        =   1\n"
    "      Top             =   840\n"
    "      Width           =   1215\n"
    "   End\n"
    "   Begin VB.Label Label1 \n"
    "      Caption         =   \"结果\"\n"
    "      Height          =   255\n"
    "      Left            =   240\n"
    "      TabIndex        =   3\n"
    "      Top             =   840\n"
    "      Width           =   1935\n"
    "   End\n"
    "End\n"
    "Attribute VB_Name = \"Form1\"\n"
    "Attribute VB_GlobalNameSpace = False\n"
    "Attribute VB_Creatable = False\n"
    "Attribute VB_PredeclaredId = True\n"
    "Attribute VB_Exposed = False\n";

inline const char* const kFormCode =
    "Private Sub Command1_Click()\n"
    "    Dim i As Integer\n"
    "    For i = 1 To 3\n"
    "        MyObject.PRINT i\n"
    "    Next i\n"
    "    MsgBox \"完成\"\n"
    "End Sub\n"
    "\n"
    "Private Sub Command2_Click()\n"
    "    Dim s, a, b, c\n"
    "    s = a * (b + c)\n"
    "    Text1.Text = s\n"
    "End Sub\n";

// The form with one text replaced (the first occurrence).
inline std::string Form(const std::string& from = "", const std::string& to = "") {
  std::string form = std::string(kFormControls) + kFormCode;
  if (!from.empty()) {
    const size_t p = form.find(from);
    if (p != std::string::npos) form.replace(p, from.size(), to);
  }
  return Crlf(form);
}

}  // namespace calvone::test
