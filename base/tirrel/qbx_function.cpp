/*
 * Forwards the four folder and path calls unchanged to CQbxDirectoryQueue, so both classes give
 * the same answers and no state is kept here.
 */
#include "base/tirrel/qbx_function.h"

#include "base/tirrel/qbx_directory_queue.h"

bool CQbxFunction::CreateDirectoryA(const char* path) { return CQbxDirectoryQueue::CreateDirectoryA(path); }

bool CQbxFunction::IsDirectory(const char* path) { return CQbxDirectoryQueue::IsDirectory(path); }

bool CQbxFunction::IsRootDir(const char* path) { return CQbxDirectoryQueue::IsRootDir(path); }

std::string CQbxFunction::GetFullPath(const char* path) { return CQbxDirectoryQueue::GetFullPath(path); }
