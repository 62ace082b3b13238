// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
#include "reply_cases.h"

#include <filesystem>
#include <linux/capability.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Supplies the table of data files with the reply body each must give, and sets up the scratch
// folder and child process for one of them. A test takes a case from reply_cases, passes it to
// prepare, runs the endpoint with the options prepare filled in and compares the output with the
// case's body. Output faults go another way: run_with_failing_output does its own setup with the
// twenty-group file. The folder must outlive the run, since the options hold just its path.
void PrintTo(const reply_case &c, std::ostream *out) {
  *out << c.name;
}

// Test names use the enumerators' own names, so that code and ctest agree.
void PrintTo(output_sink sink, std::ostream *out) {
  switch (sink) {
  case output_sink::capture:
    *out << "capture";
    break;
  case output_sink::reader_gone:
    *out << "reader_gone";
    break;
  case output_sink::dev_full:
    *out << "dev_full";
    break;
  case output_sink::stdout_closed:
    *out << "stdout_closed";
    break;
  }
}

const std::string not_loaded_body = "{\"Status\": 4}";
const std::string no_groups_body = "{\"Status\": 0, \"Groups\": []}";

std::string twenty_groups_file() {
  std::string text;
  for (int i = 1; i <= 20; ++i)
    text += "[group " + std::to_string(i) + "]\nkey=value\n";
  return text;
}

// The reply expected for twenty_groups_file, so the count and name pattern must match there. The
// comma goes before each name but the first, which leaves none trailing.
std::string twenty_groups_body() {
  std::string body = "{\"Status\": 0, \"Groups\": [";
  for (int i = 1; i <= 20; ++i)
    body += (i > 1 ? ", " : "") + std::string("\"group ") + std::to_string(i) +
            "\"";
  return body + "]}";
}

// Built on the first call and shared by later ones. That call copies the body constants above,
// which must be initialised by then. prepare uses the content for the regular and unreadable kinds
// alone.
const std::vector<reply_case> &reply_cases() {
  static const std::vector<reply_case> cases = {
      {"missing", data_file::missing, "", not_loaded_body},
      {"directory", data_file::directory, "", not_loaded_body},
      {"unreadable", data_file::unreadable, "[a]\n", not_loaded_body},
      {"fifo", data_file::fifo, "", not_loaded_body},
      {"link_to_fifo", data_file::link_to_fifo, "", not_loaded_body},
      {"device", data_file::device, "", not_loaded_body},
      {"dangling_link", data_file::dangling, "", not_loaded_body},
      {"empty", data_file::regular, "", no_groups_body},
      {"comments_and_blank_lines", data_file::regular, "# one\n\n   \n#two\n",
       no_groups_body},
      {"file_order", data_file::regular, "[b]\nk=1\n[a]\n[c]\nk=3\n",
       "{\"Status\": 0, \"Groups\": [\"b\", \"a\", \"c\"]}"},
      {"repeated_group_merges", data_file::regular, "[a]\nk=1\n[b]\n[a]\nj=2\n",
       "{\"Status\": 0, \"Groups\": [\"a\", \"b\"]}"},
      {"spaces_kept", data_file::regular, "[ two words ]\n",
       "{\"Status\": 0, \"Groups\": [\" two words \"]}"},
      {"utf8_kept_as_bytes", data_file::regular,
       "[caf\xc3\xa9]\n[\xe6\x97\xa5]\n",
       "{\"Status\": 0, \"Groups\": [\"caf\xc3\xa9\", \"\xe6\x97\xa5\"]}"},
      {"percent_unchanged", data_file::regular, "[100%]\n[%s%n%d]\n",
       "{\"Status\": 0, \"Groups\": [\"100%\", \"%s%n%d\"]}"},
      {"slash_not_escaped", data_file::regular, "[a/b]\n",
       "{\"Status\": 0, \"Groups\": [\"a/b\"]}"},
      {"quote_and_backslash_escaped", data_file::regular,
       "[say \"hi\"]\n[back\\slash]\n",
       "{\"Status\": 0, \"Groups\": [\"say \\\"hi\\\"\", \"back\\\\slash\"]}"},
      // GLib takes the name; JSON can't, so it alone is left out.
      {"invalid_utf8_name_left_out", data_file::regular,
       "[one]\n[caf\xe9]\n[two]\n",
       "{\"Status\": 0, \"Groups\": [\"one\", \"two\"]}"},
      {"crlf_line_ends", data_file::regular, "[a]\r\nk=v\r\n[b]\r\n",
       "{\"Status\": 0, \"Groups\": [\"a\", \"b\"]}"},
      {"twenty_groups", data_file::regular, twenty_groups_file(),
       twenty_groups_body()},
      // Files GLib refuses.
      {"semicolon_is_no_comment", data_file::regular, "; note\n[a]\n",
       not_loaded_body},
      {"byte_order_mark", data_file::regular, "\xef\xbb\xbf[a]\n",
       not_loaded_body},
      {"key_before_any_group", data_file::regular, "k=v\n[a]\n",
       not_loaded_body},
      {"line_without_equals", data_file::regular, "[a]\nnot a key\n",
       not_loaded_body},
      {"bracket_inside_name", data_file::regular, "[a[b]\n", not_loaded_body},
      {"empty_name", data_file::regular, "[]\n", not_loaded_body},
  };
  return cases;
}

namespace {

// Root reads any file. Without the two capabilities that let it, in the
// bounding set that the exec takes them from, a mode-000 file is closed to
// the endpoint, which still runs as root and so still reaches the build
// folder and the emulator's sysroot, however private they are.
void without_file_access_override() {
  // This runs in the child, so the test process keeps its own capabilities. Status 77 marks a case
  // that can't be set up, as when the drop isn't permitted.
  if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
      prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
    _exit(77);
}

// A blocking open for reading waits on a FIFO that has no writer, hence the alarm in the cases
// that use one. Failure throws, so no case runs without its FIFO.
void make_fifo(const std::string &path) {
  if (mkfifo(path.c_str(), 0644) != 0)
    throw std::runtime_error("mkfifo " + path);
}

// A run that blocks opening the data file would wait for ever; the alarm,
// which the exec keeps, ends it with SIGALRM so that the case fails at once.
void bounded_run() {
  alarm(10);
}

} // namespace

void prepare(const reply_case &c, const scratch_dir &dir,
             endpoint_options &options) {
  options.working_dir = dir.path();
  switch (c.kind) {
  case data_file::missing:
    break;
  case data_file::regular:
    dir.write("data.conf", c.content);
    break;
  case data_file::directory:
    mkdir(dir.file("data.conf").c_str(), 0755);
    break;
  case data_file::unreadable:
    dir.write("data.conf", c.content);
    // Only after the write, as mode 0 would keep an ordinary user from opening the file to fill
    // it.
    chmod(dir.file("data.conf").c_str(), 0);
    // Mode 0 stops an ordinary user, but root would still read the valid "[a]" and get a group
    // list instead of the expected Status 4.
    if (geteuid() == 0)
      options.child_setup = without_file_access_override;
    break;
  case data_file::fifo:
    make_fifo(dir.file("data.conf"));
    options.child_setup = bounded_run;
    break;
  case data_file::link_to_fifo:
    make_fifo(dir.file("fifo"));
    // The relative target resolves from the link's own folder, so it finds the FIFO made just
    // before.
    std::filesystem::create_symlink("fifo", dir.file("data.conf"));
    options.child_setup = bounded_run;
    break;
  case data_file::device:
    // /dev/zero has no end, so here the alarm bounds a read that would go on for ever.
    std::filesystem::create_symlink("/dev/zero", dir.file("data.conf"));
    options.child_setup = bounded_run;
    break;
  case data_file::dangling:
    std::filesystem::create_symlink("nowhere", dir.file("data.conf"));
    break;
  }
}

// Each sink but capture, whose output is read normally.
const output_sink failing_outputs[3] = {output_sink::reader_gone,
                                        output_sink::dev_full,
                                        output_sink::stdout_closed};

endpoint_run run_with_failing_output(const std::vector<std::string> &command,
                                     output_sink sink) {
  // Destroyed only after run_endpoint has returned, so data.conf is there for the whole run.
  scratch_dir dir;
  dir.write("data.conf", twenty_groups_file());
  endpoint_options options;
  options.working_dir = dir.path();
  options.sink = sink;
  return run_endpoint(command, options);
}
