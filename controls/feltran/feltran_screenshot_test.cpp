// The editor on an Xvfb display with toolbar, ruler and formatted text,
// compared with golden/editor.png (remade with VELMORA_UPDATE_GOLDEN=1 and
// looked at before it is kept).
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/feltran/rich_editor_wnd.h"
#include "tests/testkit/qt_app.h"
#include "tests/testkit/screenshot.h"

namespace {

const bool kApp = velmora::test::UseQtApp(velmora::test::QtScreen::kXvfb);

TEST(FeltranScreenshot, EditorWithToolbarRulerAndText) {
  feltran::CRichEditorWnd editor;
  ASSERT_TRUE(editor.CreateEditor(QRect(0, 0, 480, 220)));
  editor.SetRtfText(
      "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fnil DejaVu Sans;}}"
      "{\\colortbl ;\\red255\\green0\\blue0;}"
      "\\pard\\tx640\\tx1280\\tx2560\\f1\\fs24 Question 1:\\tab \\f0\\'c7\\'eb\\'cc\\'ee\\'d0\\'b4 "
      "\\b bold\\b0  \\i italic\\i0  \\cf1\\ul ( A )\\cf0\\ulnone\\par"
      "\\pard\\qc\\f1\\fs32 Centred\\par"
      "\\trowd\\cellx1500\\cellx3000\\pard\\intbl\\f1\\fs20 a1\\cell b1\\cell\\row\\pard\\f1 end}");
  editor.SelectRange(0, 0);
  const QImage shot = velmora::test::Grab(&editor);
  EXPECT_EQ(shot.size(), QSize(480, 220));
  EXPECT_TRUE(velmora::test::MatchesGolden(shot, "controls/feltran/golden/editor.png"));
}

}  // namespace
