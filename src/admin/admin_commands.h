// The commands of vortan-admin, one function each: each takes the request
// as read from the command line and gives the exit code (admin_exit.h),
// having said what it did or why it did nothing.
#pragma once

#include "admin/admin_request.h"

int RunList(const AdminRequest& request);     // list [--sort ..] [--format ..]
int RunShow(const AdminRequest& request);     // show NAME
int RunExport(const AdminRequest& request);   // export
int RunSet(const AdminRequest& request);      // set NAME MINUTES
int RunAdd(const AdminRequest& request);      // add NAME +/-MINUTES
int RunRename(const AdminRequest& request);   // rename OLD NEW
int RunDelete(const AdminRequest& request);   // delete NAME
int RunPurge(const AdminRequest& request);    // purge --unused-days N [--dry-run]
int RunCheck(const AdminRequest& request);    // check [--repair]
int RunImport(const AdminRequest& request);   // import FILE [--replace]
int RunCheckSharing(const AdminRequest& request);
int RunBackup(const AdminRequest& request);   // backup FILE
int RunRestore(const AdminRequest& request);  // restore FILE  // check-sharing [DIR] [--meet-seconds N]
int RunBulletin(const AdminRequest& request);  // bulletin [--top N] [--ansi FILE] [--ascii FILE]
