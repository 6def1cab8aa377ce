// The help texts, written so that a manual page can follow them.
#include "admin/admin_help.h"

namespace {

// The test holds this text to a form: the usage line at its very start, each command on a line of
// its own after two blanks and followed by a blank, the exit codes set out the same way, and the
// digits of kBalanceMax somewhere in it. Codes 0 to 5 are those of admin_exit.h. The three escaped
// bytes are U+2400 in UTF-8; the blank after them also ends the last escape, which would take in a
// hex digit that followed. A real NUL could not stand here, as the text is copied only up to the
// first one.
constexpr const char* kProgramHelp =
    "Usage: vortan-admin [--bank DIR] [--log FILE] COMMAND [OPTIONS] [OPERANDS]\n"
    "\n"
    "Looks after VORTAN.DAT, the time bank's accounts, while doors run on\n"
    "every node: each command opens the file as the door does, in the door's\n"
    "sharing modes, and every change is made whole or not at all, even when\n"
    "the program is killed or the power fails: a change of many records is\n"
    "written as a new VORTAN.DAT beside the old one and renamed onto it.\n"
    "\n"
    "Commands (vortan-admin COMMAND --help tells more of each):\n"
    "  list [--sort name|balance|date] [--format text|csv|json]\n"
    "                        every account, its balance and its last change\n"
    "  show NAME             one account\n"
    "  set NAME MINUTES [--create]\n"
    "                        sets the balance\n"
    "  add NAME +/-MINUTES [--create]\n"
    "                        adds to the balance (a negative number takes away)\n"
    "  rename OLD NEW        gives an account a new name\n"
    "  delete NAME           deletes an account (its record becomes a free slot)\n"
    "  purge --unused-days N [--dry-run]\n"
    "                        deletes every account unchanged for N days or more\n"
    "  check [--repair]      looks for faults; --repair cuts a torn tail and\n"
    "                        settles unfinished moves\n"
    "  import FILE [--replace]\n"
    "                        adds the accounts of a csv file (as export writes it)\n"
    "  export                writes every account in the csv form\n"
    "  check-sharing [DIR] [--meet-seconds N]\n"
    "                        whether the door's sharing holds between two hosts\n"
    "                        (or mounts) of DIR; run at once on both\n"
    "  bulletin [--top N] [--ansi FILE] [--ascii FILE]\n"
    "                        the biggest savers as a bulletin for the board\n"
    "  backup FILE           a consistent copy of VORTAN.DAT, synced to disk\n"
    "  restore FILE          takes a backup back whole, in place of the bank\n"
    "  help [COMMAND]        this help, or a command's\n"
    "\n"
    "Options of every command:\n"
    "  --bank DIR   the door's directory, which holds VORTAN.DAT (default: the\n"
    "               current directory); a DOS name such as C:\\DOOR is mapped as\n"
    "               the door maps it (VORTAN_DRIVE_C, ...), a name that begins\n"
    "               with / is a host path\n"
    "  --log FILE   the door's activity log: every change is added to it, in\n"
    "               the log's own form, with the date, the time and the user\n"
    "               who made it (without --log changes are not logged)\n"
    "  --help, -h   the help of the program or of the command, and nothing else\n"
    "\n"
    "Names are matched as the door matches them: blanks at both ends and the\n"
    "case of a to z do not count. The door keeps names in code page 437; they\n"
    "are shown and read here in UTF-8, a NUL byte as \xe2\x90\x80 (U+2400). A name\n"
    "has at most 30 characters and does not begin with \"?\", the mark of a\n"
    "free slot; an account the door made for a caller without a name is found\n"
    "by an empty name, but no account is given one here. A balance is a whole\n"
    "number of minutes from 0 to 35791394, the most the door handles.\n"
    "\n"
    "A command that finds VORTAN.DAT in use by other nodes tries again for\n"
    "ten seconds, as the door does, and then gives up with exit code 3.\n"
    "\n"
    "A change that stands ends with exit code 0 and says so on the standard\n"
    "output, whatever happens after it: a log line that cannot be written goes\n"
    "to the door's fallback log, C:\\PRIVATE.LOG, and when that fails too the\n"
    "standard error gives the line; a stop signal (SIGINT, SIGTERM, SIGHUP)\n"
    "that comes during a change waits until the change stands.\n"
    "\n"
    "Exit codes:\n"
    "  0    done (check: no faults found; check-sharing: the sharing holds)\n"
    "  1    refused: an unknown name, a name in use, a balance out of range,\n"
    "       a file that is not an account file or cannot be opened, a bad\n"
    "       import file, a file to be made (VORTAN.DAT, the log) that this\n"
    "       user cannot give its directory's owner and group, a change of\n"
    "       many records where no new VORTAN.DAT can be made beside the old\n"
    "       with its owner (run as that user or root); nothing was changed\n"
    "       (check-sharing: the check could not be made)\n"
    "  2    usage: an unknown command or option, a missing or extra operand,\n"
    "       a value that is not a number or not one of the choices; nothing\n"
    "       was changed\n"
    "  3    busy: VORTAN.DAT stayed in use by other nodes for ten seconds;\n"
    "       nothing was changed\n"
    "  4    check found faults (after --repair: faults that remain);\n"
    "       check-sharing found that the sharing does not hold\n"
    "  5    stopped by a signal (SIGINT, SIGTERM, SIGHUP) before any change\n"
    "  100  a read of VORTAN.DAT failed after it was opened; 101 its write\n"
    "       failed and was undone, nothing changed; other codes of 100 and up\n"
    "       are the DOS error of the failing step (\"Runtime error N at ...\"\n"
    "       on the standard error)\n";

// What is said of dates follows account_forms.cpp: the text and json forms use ChangeStamp alone
// and so end at the seconds, while CsvRow adds the hundredths. The header quoted here is
// kCsvHeader, which the import and export texts repeat, so a change to its columns means editing
// all three.
constexpr const char* kListHelp =
    "Usage: vortan-admin list [--sort name|balance|date] [--format text|csv|json]\n"
    "\n"
    "Lists every account (free slots are left out), in the order of the file\n"
    "unless --sort says otherwise: name (A to Z as the door compares names),\n"
    "balance (the largest first) or date (the oldest last change first).\n"
    "\n"
    "  --format text   a column of names, the balance in minutes and the date\n"
    "                  and time of the last change in full (the default), then\n"
    "                  the number of accounts and the minutes in all\n"
    "  --format csv    the csv form of export: a header name,balance,last_change\n"
    "                  and one row an account, the last change with its\n"
    "                  hundredths (2026-07-03 09:05:30.25)\n"
    "  --format json   an array of objects {\"name\", \"balance\", \"last_change\"}\n"
    "\n"
    "Names are in UTF-8, dates as 2026-07-03 09:05:30. The file is read as the\n"
    "door's lookup reads it: doors wait to change it meanwhile, never longer\n"
    "than the read takes.\n";

// Goes with the four lines of ShowText: name, balance, last change (without hundredths) and
// record. A second record of the same name cannot be shown by its name; it comes to light through
// check, which reports names that an earlier record already has.
constexpr const char* kShowHelp =
    "Usage: vortan-admin show NAME\n"
    "\n"
    "Shows one account: its name as stored, its balance, the date and time of\n"
    "its last change and its record number in VORTAN.DAT. NAME is matched as\n"
    "the door matches names; of two records with the same name the first is\n"
    "the one the door uses, and the one shown.\n";

// Set puts the balance in place whatever was there before, whereas add works from the stored
// value. Both ends of the range are allowed: 0 and 35791394 are in it, 35791395 is not. The limit
// is typed out here and in the add, check, import and program texts; the test looks for
// kBalanceMax in the program's text alone, so the other four have to be changed along with it by
// hand.
constexpr const char* kSetHelp =
    "Usage: vortan-admin set NAME MINUTES [--create]\n"
    "\n"
    "Sets the balance of an existing account to MINUTES (0 to 35791394) and\n"
    "stamps it with the date and time of the change.\n"
    "\n"
    "  --create   a NAME without an account gets one, as the door's first\n"
    "             deposit makes it: in the first free slot, else at the end\n"
    "             (VORTAN.DAT made if it is missing). Without it a NAME\n"
    "             without an account is refused, so a typo makes none.\n";

// The limits are for the sum, not for the number given: with 10 minutes stored, -10 leaves 0 and
// stands, while -15 would give -5 and is refused. At the top, 35791390 and +5 make 35791395, one
// too many. The paragraph on --create says the same as the one in the set text, except that the
// number given becomes the first balance; a change to one belongs in the other.
constexpr const char* kAddHelp =
    "Usage: vortan-admin add NAME +/-MINUTES [--create]\n"
    "\n"
    "Adds MINUTES to the balance of an existing account, or takes them away\n"
    "when the number is negative, and stamps it with the date and time of the\n"
    "change. The balance is read and changed under the door's own update\n"
    "open, so moves that doors make meanwhile are kept. A change that would\n"
    "take the balance below 0 or above 35791394 is refused.\n"
    "\n"
    "  --create   a NAME without an account gets one with MINUTES, as the\n"
    "             door's first deposit makes it: in the first free slot, else\n"
    "             at the end (VORTAN.DAT made if it is missing). Without it a\n"
    "             NAME without an account is refused, so a typo makes none.\n";

// Since the date of the last change stays, a purge after a rename still counts its days from the
// change before it. The refusal speaks of another account, so respelling an account's own name,
// such as ann to Ann, does not fall under it, although the two match as one name.
constexpr const char* kRenameHelp =
    "Usage: vortan-admin rename OLD NEW\n"
    "\n"
    "Gives the account OLD the name NEW, as typed (after a rename on the\n"
    "board, say). Refused when NEW is the name of another account. The\n"
    "balance and the date of the last change stay.\n";

// The record is marked and not cut out, so the records behind it keep their numbers. That matters
// beyond show: the record of a move in flight finds its account by index (unfinished_move.h), and
// a shift would point it at another caller's account. The purge text refers to this one for what a
// free slot is.
constexpr const char* kDeleteHelp =
    "Usage: vortan-admin delete NAME\n"
    "\n"
    "Deletes an account: its record becomes a free slot (its name is marked\n"
    "with \"?\" and its balance set to 0), which the door gives to the next\n"
    "new caller, as it reuses every free slot.\n";

// The limit includes the day itself: with N at 30 an account last changed 30 days ago goes, and
// one changed 29 days ago stays. Minutes still saved do not protect an account, so --dry-run is
// the way to see beforehand whose would be lost. A set or an add stamps the account anew and so
// starts its days again; a rename does not.
constexpr const char* kPurgeHelp =
    "Usage: vortan-admin purge --unused-days N [--dry-run]\n"
    "\n"
    "Deletes every account whose last change (a deposit, a withdrawal or a\n"
    "change made here) was N or more days ago (N from 1 to 36500), whatever\n"
    "its balance, in one change; each becomes a free slot as with delete.\n"
    "With --dry-run it lists what it would delete and changes nothing.\n";

// The outcomes under --repair are values of Settlement: undone is kUndone, kept is kStands, left
// as it is is kLeft, and a record that a door holds is kDoorRuns. Repair works on the tail and the
// moves alone, so a doubled name or a negative balance is still there afterwards and the exit code
// stays 4. With records of 51 bytes, a file of 130 bytes has two whole records (102 bytes) and a
// torn tail of 28, which is what gets cut.
constexpr const char* kCheckHelp =
    "Usage: vortan-admin check [--repair]\n"
    "\n"
    "Looks at VORTAN.DAT and says what it found: a torn tail (bytes after\n"
    "the last whole record, from an append cut short); records that are no\n"
    "account records (a name length above 30, a date or time out of range);\n"
    "names that an earlier record already has, which the door's lookup never\n"
    "reaches; negative balances; balances above 35791394, the most the door\n"
    "handles. Then every node's record of a move in flight beside it\n"
    "(VORTAN.000 .. VORTAN.255): a move a door left unfinished, with what\n"
    "settling it would do, and moves left for the sysop. A record that a\n"
    "door holds is that running door's and is left alone. The first thing to\n"
    "run after a crash.\n"
    "\n"
    "  --repair   cuts a torn tail back to the whole records and settles each\n"
    "             unfinished move as the node's next door would: undone where\n"
    "             the board never took it, kept where it did, left as it is\n"
    "             where nothing tells; says so and logs each; it never\n"
    "             removes or changes a whole record otherwise\n"
    "\n"
    "Exit code 0 when nothing is wrong (after --repair: nothing is left), 4\n"
    "when something is.\n";

// One clash refuses the whole file: with a hundred new names and one that is in the bank already,
// nothing is added unless --replace is given. A name that comes twice is treated by the kind of
// file: in a csv file it refuses the import, in a backup the first record counts. The bounds are
// wider than those of set and add, which take no balance above 35791394, so that an export of what
// the door stored can be read back.
constexpr const char* kImportHelp =
    "Usage: vortan-admin import FILE [--replace]\n"
    "\n"
    "Adds the accounts of FILE, in the csv form that export writes (the\n"
    "header name,balance,last_change, then one row an account; names in\n"
    "UTF-8; a last change as 2026-07-03 09:05:30.25 or without hundredths, or\n"
    "left empty for the time of the import). New accounts go into free slots\n"
    "first, then at the end of the file, as the door places them. Every\n"
    "account the door can store is taken: an empty name, a balance above\n"
    "35791394. All or nothing: a row that is wrong (a name that cannot be\n"
    "code page 437, a negative balance, a bad date, a name twice) or a name\n"
    "that is in the bank already refuses the whole import.\n"
    "\n"
    "  --replace   an account that is in the bank already takes the balance\n"
    "              and the last change of the file (its stored name stays)\n"
    "\n"
    "FILE may also be a backup that backup wrote: its accounts are the rows\n"
    "(of two of one name the first, as the door finds it), so that\n"
    "import FILE --replace takes back every account of the backup and keeps\n"
    "those made since.\n";

// Byte for byte depends on there being no free slots, as these are left out: a bank of three
// records with the middle one free gives two rows, and importing them makes 102 bytes where there
// were 153, with the last account one place further up. It also depends on the rows keeping the
// order of the file and on the hundredths that CsvRow writes; a stamp cut to the second would not
// give the same record.
constexpr const char* kExportHelp =
    "Usage: vortan-admin export\n"
    "\n"
    "Writes every account, in the order of the file, in the csv form that\n"
    "import reads: the header name,balance,last_change, then one row an\n"
    "account (a name holding a comma or a quote is quoted), names in UTF-8,\n"
    "dates as 2026-07-03 09:05:30.25. Free slots are left out; imported into\n"
    "an empty directory, an export gives back VORTAN.DAT byte for byte when\n"
    "it has none. For moving the bank to another board:\n"
    "\n"
    "  vortan-admin --bank OLD export > bank.csv\n"
    "  vortan-admin --bank NEW --log NEW/VORTAN.LOG import bank.csv\n";

// Exit codes 1 and 4 part on whether the check gave an answer: a second side that never comes
// gives 1, while a file system that cannot hold the locks gives 4, because that is a finding. The
// program's list of exit codes makes the same split and has to be kept in step with this text. The
// range and the default of --meet-seconds are typed out here, not taken from a constant.
constexpr const char* kCheckSharingHelp =
    "Usage: vortan-admin check-sharing [DIR] [--meet-seconds N]\n"
    "\n"
    "Checks, before callers arrive, that the door's file sharing holds in\n"
    "DIR (default: the --bank directory) between two hosts, or two mounts,\n"
    "that share it. Run it on both at about the same time; the two meet in\n"
    "DIR's file VSHARE.CHK, which they open only as the door opens\n"
    "VORTAN.DAT. It says, line by line, whether the locks reach across (one\n"
    "side's open is refused while the other holds the file) and whether a\n"
    "write under the lock on one side is seen under the lock on the other\n"
    "(each side makes 100 updates in four processes at once, as a host's\n"
    "nodes make them, each update reading every other back first). The\n"
    "check's files are removed at the end; VORTAN.DAT is not touched.\n"
    "\n"
    "  --meet-seconds N   how long the first side waits for the second\n"
    "                     (1 to 3600 seconds; default 120)\n"
    "\n"
    "DIR is a DOS name or a host path, as with --bank. Exit code 0 when both\n"
    "hold, 4 when a fault was found (lines beginning \"FAULT:\"; a file system\n"
    "that cannot hold the locks at all is one), 1 when the check could not\n"
    "be made (no second side came, a check left behind, DIR cannot be\n"
    "opened).\n";

// The numbers hang together: 18 savers on a screen of 23 rows leave five rows for everything else,
// so a higher limit for --top would have to take its room from those. In the example the single
// quotes keep a Unix shell from dropping the backslashes, without which C:\SF would arrive as
// C:SF; each backslash is doubled in the source and printed once.
constexpr const char* kBulletinHelp =
    "Usage: vortan-admin bulletin [--top N] [--ansi FILE] [--ascii FILE]\n"
    "\n"
    "Makes a bulletin of the biggest savers for the board to show its\n"
    "callers: the N accounts with the most minutes (above 0), the biggest\n"
    "first, each with its balance and the date of its last change, and what\n"
    "the bank holds in all. Each form fits a caller's screen: at most 79\n"
    "columns and 23 rows.\n"
    "\n"
    "  --top N      how many savers (1 to 18; default 10)\n"
    "  --ansi FILE  writes the ANSI form to FILE: code page 437, with colours,\n"
    "               lines ended by CR LF\n"
    "  --ascii FILE writes the plain form to FILE: 7-bit ASCII (a name's\n"
    "               letters above 127 by their plain letters, other signs\n"
    "               by \".\"), lines ended by CR LF\n"
    "\n"
    "Each file is written whole: the new one is made beside it and renamed\n"
    "over it, so a board showing it meanwhile shows the old bulletin or the\n"
    "new one, never half of one. Without --ansi and --ascii the plain form\n"
    "goes to the standard output. A control character in a name is shown as\n"
    "\".\". Exit code 1 when no file could be written (each that could not\n"
    "is said, and is as it was).\n"
    "\n"
    "  vortan-admin bulletin --ansi 'C:\\SF\\TOPSAVE.ANS' --ascii 'C:\\SF\\TOPSAVE.ASC'\n";

// The doubled backslash in the last line prints as one, and cron needs that one: it takes a bare %
// as a line end and would cut the command short there. The date then gives the day of the week, so
// the example keeps seven files, each replaced a week later. Leaving out a torn tail fits the
// restore text, which asks for whole records.
constexpr const char* kBackupHelp =
    "Usage: vortan-admin backup FILE\n"
    "\n"
    "Copies VORTAN.DAT to FILE as it stands at one moment: the bank is read\n"
    "under the hold the door's lookup takes, which keeps every change out\n"
    "while the copy is read (a plain cp can catch a move half written), and\n"
    "FILE is written whole and synced to disk before the command says it is\n"
    "done: an existing FILE is replaced by a new file renamed onto it, so it\n"
    "is the old backup or the new one, never half of one. The copy holds the\n"
    "bank's whole records byte for byte (a torn tail is left out, and said).\n"
    "restore FILE takes it back whole; import FILE --replace takes its\n"
    "accounts into the bank as it is. A nightly backup from cron:\n"
    "\n"
    "  15 4 * * * vortan-admin --bank /srv/bbs/DOOR backup /var/backups/vortan-$(date +\\%a).dat\n";

// The difference from import FILE --replace shows in an account made the day after the backup: a
// restore takes it away, an import keeps it. The size rule goes by whole records: 102 bytes are
// two of them, 103 bytes are refused. The 51 is typed out and has to follow the size of the
// account record.
constexpr const char* kRestoreHelp =
    "Usage: vortan-admin restore FILE\n"
    "\n"
    "Makes the bank what the backup FILE holds, whole: every account, balance\n"
    "and date as they were at the backup, and nothing else. Moves and changes\n"
    "made since the backup are gone (import FILE --replace keeps them and\n"
    "takes back the backup's accounts instead). FILE must be a backup of\n"
    "VORTAN.DAT: whole 51-byte records that are account records. The new\n"
    "bank is written beside VORTAN.DAT and renamed onto it under the door's\n"
    "exclusive hold, so a door sees the old bank or the restored one; the\n"
    "log says what the bank held before.\n";

}  // namespace

// Each call copies the constant into a new string. The test expects the program's output to be
// exactly this string, so each text has to bring its own last line end. A new command needs a
// constant above, a case here, its lines in kProgramHelp and a place in the test's list.
std::string AdminHelp(AdminCommand command) {
  // There is no default, so a compiler that warns of enumerators left out of a switch can point at
  // a command without a case.
  switch (command) {
    case AdminCommand::kList:
      return kListHelp;
    case AdminCommand::kShow:
      return kShowHelp;
    case AdminCommand::kSet:
      return kSetHelp;
    case AdminCommand::kAdd:
      return kAddHelp;
    case AdminCommand::kRename:
      return kRenameHelp;
    case AdminCommand::kDelete:
      return kDeleteHelp;
    case AdminCommand::kPurge:
      return kPurgeHelp;
    case AdminCommand::kCheck:
      return kCheckHelp;
    case AdminCommand::kImport:
      return kImportHelp;
    case AdminCommand::kExport:
      return kExportHelp;
    case AdminCommand::kCheckSharing:
      return kCheckSharingHelp;
    case AdminCommand::kBulletin:
      return kBulletinHelp;
    case AdminCommand::kBackup:
      return kBackupHelp;
    case AdminCommand::kRestore:
      return kRestoreHelp;
    // Both leave the switch for the program's text; the test expects "help" without an operand to
    // print the same as "--help".
    case AdminCommand::kNone:
    case AdminCommand::kHelp:
      break;
  }
  // Stands after the switch so that a value without a case also gets a text and the function
  // returns on every path.
  return kProgramHelp;
}
