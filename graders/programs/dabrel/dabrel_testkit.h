// Test support for the Access grader: an answer folder on a fresh system
// root holding copies of the sample databases of the outside reference data,
// grading runs of rule texts, and a design source with one form and one
// report for the design checks (no reader here understands stored
// designs).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graders/programs/dabrel/access_grader.h"
#include "grading/support/caller_key.h"
#include "platform/automation/access_model.h"
#include "platform/fs/fs.h"
#include "tests/testkit/reference_data.h"
#include "tests/testkit/temp_root.h"

namespace dabrel::test {

namespace access = platform::automation::access;

// The sample databases of the outside reference data; a test that builds an
// AccessExam first skips without them (VELMORA_NEEDS_REFERENCE_DATA("mdb")).
inline std::filesystem::path MdbFolder() { return velmora::test::ReferenceDataDir() / "mdb"; }

class AccessExam {
 public:
  static constexpr const char* kAnswerFolder = "D:\\KS\\0001\\AC1";

  AccessExam() {
    access::ResetRunningAccessApp();
    platform::fs::CreateDirectories(kAnswerFolder);
    // Without the reference data the folder stays empty; the test has
    // skipped before it looks.
    std::error_code absent;
    for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"})
      std::filesystem::copy_file(MdbFolder() / name, Native(name), absent);
  }
  ~AccessExam() { access::ResetRunningAccessApp(); }

  static std::string Native(const std::string& name) {
    return platform::fs::ToNative(std::string(kAnswerFolder) + "\\" + name)->string();
  }
  // A rule text (section D only) graded on the answer folder.
  static double Grade(const std::string& rules) {
    CAccessGrader grader;
    std::string text = "&&D&&\r\n" + rules;
    return grader.Run(text.c_str(), kAnswerFolder, grading::CallerKey());
  }
  // One check line of weight 10 after opening file: its fraction.
  static double Check(const std::string& line, const std::string& file = "nwind.mdb") {
    return Grade("opendatabase " + file + "\r\n&10 " + line + "\r\n");
  }

 private:
  velmora::test::TempRoot root_;
};

inline access::PropertyList Props(std::initializer_list<access::PropertyModel> list) { return list; }

// A student form and a report, in twips and Access's value codes, for the
// design checks.
inline void InstallDesigns() {
  using platform::automation::Variant;
  access::RunningAccessApp().designSource = [](access::DatabaseModel& db) {
    access::DesignModel form;
    form.name = "学生窗体";
    form.properties = Props({{"RecordSource", Variant("学生")}, {"Width", Variant(int32_t{5670})},
                             {"BorderStyle", Variant(Variant::Byte(2))}, {"OrderByOn", Variant(false)},
                             {"OrderBy", Variant("学号")}, {"DefaultView", Variant(Variant::Byte(0))},
                             {"AllowDeletions", Variant(true)}, {"PopUp", Variant(false)},
                             {"Picture", Variant("(无)")}});
    access::SectionModel detail;
    detail.properties = Props({{"Height", Variant(Variant::Int16(1134))}, {"BackColor", Variant(int32_t{16777215})},
                               {"Visible", Variant(true)}, {"SpecialEffect", Variant(Variant::Byte(0))}});
    access::ControlModel label;
    label.properties = Props({{"Name", Variant("标签1")}, {"Caption", Variant("姓名")}, {"FontName", Variant("宋体")},
                              {"FontSize", Variant(Variant::Int16(12))}, {"ForeColor", Variant(int32_t{255})},
                              {"FontWeight", Variant(Variant::Int16(700))}, {"BorderLineStyle", Variant(Variant::Byte(0))}});
    access::ControlModel box;
    box.properties = Props({{"Name", Variant("金额")}, {"ControlSource", Variant("=[单价]*[数量]")},
                            {"RowSource", Variant("\"甲\";\"乙\"")}, {"TextAlign", Variant(Variant::Byte(2))},
                            {"DecimalPlaces", Variant(Variant::Byte(255))}});
    detail.controls = {label, box};
    form.sections[0] = detail;
    db.forms.push_back(form);

    access::DesignModel report;
    report.name = "成绩报表";
    report.properties = Props({{"RecordSource", Variant("成绩")}, {"PageHeader", Variant(Variant::Byte(1))},
                               {"Width", Variant(int32_t{11340})}, {"FilterOn", Variant(true)},
                               {"Filter", Variant("分数>60")}, {"OrderByOn", Variant(false)}, {"OrderBy", Variant("学号")}});
    access::SectionModel body;
    body.properties = Props({{"ForceNewPage", Variant(Variant::Byte(1))}, {"KeepTogether", Variant(true)}});
    access::ControlModel name;
    name.properties = Props({{"Name", Variant("姓名")}, {"ControlSource", Variant("姓名")}});
    access::ControlModel score;
    score.properties = Props({{"Name", Variant("分数")}, {"ControlSource", Variant("分数")}});
    body.controls = {name, score};
    report.sections[0] = body;
    access::SectionModel top;  // a label (no control source) before a bound box
    access::ControlModel caption;
    caption.properties = Props({{"Name", Variant("报表标题")}, {"Caption", Variant("成绩单")}});
    access::ControlModel total;
    total.properties = Props({{"Name", Variant("总分")}, {"ControlSource", Variant("总分")}});
    top.controls = {caption, total};
    report.sections[1] = top;
    access::SectionModel header;  // a section with no controls
    header.properties = Props({{"Height", Variant(Variant::Int16(567))}});
    report.sections[3] = header;
    db.reports.push_back(report);
  };
}

}  // namespace dabrel::test
