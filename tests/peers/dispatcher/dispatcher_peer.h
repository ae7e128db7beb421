// DispatcherPeer: a stand-in for every library the grading dispatcher loads
// by name, scripted and observed through files in one folder, so that a
// test can copy it into a program folder under any real name
// (libNolvex.so, libCorbenish.so, libRavelle.so, ...).
//
// The folder is the environment variable VELMORA_DISPATCHER_PEER.
//  - Every call appends one line to calls.txt: the export's name and its
//    arguments, TAB-separated, with "\\", TAB, CR and LF written as \\, \t,
//    \r and \n. Numbers pointed to (CPDScore) are printed with %d / %g.
//  - <export>.results holds one result per line ("0.4", "nan", "10000");
//    the n-th call of that export takes line n, the last line repeats; 0.5
//    when the file is missing.
//  - Lumbrel copies Lumbrel.report (at most 1023 bytes) into its report
//    buffer; CPDScore stores its result through its seventh argument.
//  - GetSAnswer copies typed.txt into the buffer when it fits (otherwise,
//    as Ravelle, -4 with the length it needs); its results line is "status"
//    or "status length" (default: 0 and the real length).
//
// Exports: AuthwareScore, Brindlex, OEScore, AccessScore, Calvone,
// checkdescription, WaveScore, PremScore, Nolvex (rule, folder, key);
// checkphotodescription, FoxproScore, LogoScore (rule, folder); Lumbrel
// (rule, folder, key, report); CPDScore; DllPontraxMark (rule, folders, run
// file); GetSAnswer (key, ticket, folder, buffer, length, size).
#pragma once
