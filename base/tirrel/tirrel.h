// Every exported class of Tirrel's core (strings, blocks, error flags,
// lists, matching and conversion, folders, progress and the static
// utilities), for importers that want them all.
#pragma once

#include "base/tirrel/qbx_arguments_list.h"
#include "base/tirrel/qbx_ctrl_vc.h"
#include "base/tirrel/qbx_data_convert.h"
#include "base/tirrel/qbx_directory_queue.h"
#include "base/tirrel/qbx_error_flag.h"
#include "base/tirrel/qbx_function.h"
#include "base/tirrel/qbx_memory_ptr.h"
#include "base/tirrel/qbx_multi_line_text.h"
#include "base/tirrel/qbx_name_string_queue.h"
#include "base/tirrel/qbx_name_variables.h"
#include "base/tirrel/qbx_single_link_queue.h"
#include "base/tirrel/qbx_string.h"
#include "base/tirrel/qbx_string_compare.h"
#include "base/tirrel/qbx_string_link_queue.h"
#include "base/tirrel/qbx_test_base_dll.h"
#include "base/tirrel/qbx_windows_ctrl.h"
#include "base/tirrel/tirrel_app.h"
