// Starting and closing the simulation window for the exports.
//
// RunSimulation copies its three texts at once (the caller may free them
// when it returns), closes a window still open and hands the simulation
// procedure to the application's GUI thread, where the window lives; it
// returns without waiting. CloseSimulation sets the close flag and closes
// the window, waiting until that is done (a queued call when it runs on
// another thread). Without a Qt application in the process nothing can be
// shown: the procedure then only takes the parameters.
#pragma once

#include <optional>
#include <string>

namespace pontrax {

class CSimulationDlg;

void RunSimulation(const char* rule, const char* parameters, const char* logFile);
void CloseSimulation();
// The open simulation window (GUI thread only), or null.
CSimulationDlg* OpenSimulation();

// The folder of the parameter text "考试目录=<folder>;...": the text
// between the first "=" and the first ";" (at most 260 bytes), or nullopt.
std::optional<std::string> ExamFolderOf(const char* parameters);

inline constexpr const char* kDefaultLog = "%我的文档%\\IMGLOGS.DAT";
inline constexpr const char* kDefaultDump = "%桌面%\\Dump.TXT";

}  // namespace pontrax
