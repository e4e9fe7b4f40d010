// The dialog's event commands: the similarity report ("Test Run", "Full
// Run.."), "Clusterize" and the differential-time files ("Inp file..",
// "Run..").
#pragma once

#include <string>

#include "app/dialog_model.h"
#include "matchloc/similarity/cluster_options.h"
#include "matchloc/similarity/event_cc.h"

// The clustering options of the dialog's members as they stand (the caller
// has read the controls). Returns out.
ClusterOptions* GetClusterOptions(const CQuorvelDlg& d, ClusterOptions* out);

// The similarity options of the dialog's members as they stand; the station
// threshold keeps its default. Returns out.
EventCCOptions* GetEventCCOptions(const CQuorvelDlg& d, EventCCOptions* out);

// "Test Run": asks for two event files and shows their comparison (with the
// dialog's options). A cancelled chooser changes nothing.
void Test_Run(CQuorvelDlg& d);

// "Full Run..": m_nRangeTo - m_nRangeFrom + 1 event files of the template
// folder into the output folder's (the template folder when none is set)
// "CC_templates.txt" and ".lm3"; shows the job's text. A range whose end is
// before its start is refused by the job. Both "Full Run.." and "Run.."
// refuse to run without a template folder.
void Full_Run(CQuorvelDlg& d);

// The differential-time output of the dialog: output folder + "dt.cc" when
// the range is 1 .. m_nMaxEvents, else "dt_%05d_%05d.cc" with the range.
std::string Dt_CC_Output_Path(const CQuorvelDlg& d, const std::string& out_folder);

// "Clusterize": asks for the report, writes its "_cluster.txt" listing beside
// it and shows "<listing>\nhas been created!\n", or the job's failure line.
// A cancelled chooser changes nothing.
void Clusterize(CQuorvelDlg& d);

// "Inp file..": asks for "cc_2_dt.inp" into m_strCC2DtInp and opens a chosen
// file with `open` (its failure shown in the status). A cancelled chooser
// keeps the file set before.
void Inp_File_Dt_CC(CQuorvelDlg& d, const Document_Opener& open);

// "Run..": the "*.sacs" files of the template folder (at most m_nMaxEvents)
// into the dt files of the output folder (the template folder when none is
// set) with its "event.sel" and the options of m_strCC2DtInp. Shows
// "Ended!\n" (with the job's note, if any) or the job's failure line.
void Run_Dt_CC(CQuorvelDlg& d);
