// Backups of VORTAN.DAT as backup writes them: the bank's whole records,
// byte for byte, nothing before or after them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "admin/import_rows.h"

// Why `bytes` is no backup of VORTAN.DAT (a length that is no whole number
// of records, a record that is no account record); "" for a backup.
std::string NotABackup(std::string_view bytes);

// Reads the backup `name` whole; false, with the refusal said and `code`
// set, for a file that cannot be read or is no backup.
bool ReadBackupFile(const std::string& name, std::string& bytes, int& code);

// True for the bytes of an import file that are a backup rather than csv:
// not empty, not beginning as csv does, and a backup (NotABackup).
bool LooksLikeBackup(std::string_view bytes);

// The backup's accounts as import rows, in file order: free slots left
// out, and of two records of one name (as the door matches names) the
// first, the one the door finds. `line` holds the record's number.
std::vector<ImportRow> BackupRows(std::string_view bytes);
