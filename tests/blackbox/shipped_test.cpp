// SPDX-License-Identifier: MIT
// The executable as installed, with its compiled-in data file path. The test
// can't write to /etc, so the child gets a mount namespace of its own in which
// an overlay puts a fixture at that path. Skipped where namespaces or overlay
// mounts are not allowed.
#include "reply_cases.h"
#include "run_endpoint.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string data_file = GETGROUPS_DATA_FILE;

std::string parent_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool is_dir(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

struct overlay_plan {
  std::string lower, upper, work;
};

// Lays content (or, for nullptr, a whiteout) at the data file's path in an
// upper layer over the deepest folder on that path that exists.
overlay_plan plan_overlay(const scratch_dir &dir, const char *content) {
  overlay_plan plan;
  plan.lower = parent_of(data_file);
  while (!is_dir(plan.lower))
    plan.lower = parent_of(plan.lower);
  plan.upper = dir.file("upper");
  plan.work = dir.file("work");
  mkdir(plan.upper.c_str(), 0755);
  mkdir(plan.work.c_str(), 0755);
  const std::string inside = plan.lower == "/"
                                 ? data_file.substr(1)
                                 : data_file.substr(plan.lower.size() + 1);
  for (size_t slash = inside.find('/'); slash != std::string::npos;
       slash = inside.find('/', slash + 1))
    mkdir((plan.upper + "/" + inside.substr(0, slash)).c_str(), 0755);
  if (content != nullptr)
    dir.write("upper/" + inside, content);
  else // a whiteout hides a data file the machine may really have
    mknod(dir.file("upper/" + inside).c_str(), S_IFCHR, 0);
  return plan;
}

endpoint_run run_shipped(const char *content) {
  scratch_dir dir;
  overlay_plan plan = plan_overlay(dir, content);
  endpoint_options options;
  options.child_setup = [&plan] {
    std::string opts = "lowerdir=" + plan.lower + ",upperdir=" + plan.upper +
                       ",workdir=" + plan.work;
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("overlay", plan.lower.c_str(), "overlay", 0, opts.c_str()) != 0)
      _exit(77);
  };
  return run_endpoint(target_command(SHIPPED_ENDPOINT), options);
}

#define SKIP_IF_NO_NAMESPACE(run)                                              \
  if (WIFEXITED((run).wait_status) && WEXITSTATUS((run).wait_status) == 77)    \
  GTEST_SKIP() << (geteuid() == 0                                              \
                       ? "no private mount namespace with an overlay here"     \
                       : "needs root: a private mount namespace with an "      \
                         "overlay of the data file's folder")

TEST(shipped_endpoint, reads_the_compiled_in_path) {
  endpoint_run run = run_shipped("[first]\n[second]\n");
  SKIP_IF_NO_NAMESPACE(run);
  ASSERT_TRUE(run.exited_zero()) << run.describe();
  EXPECT_EQ(
      run.out,
      cgi_response("{\"Status\": 0, \"Groups\": [\"first\", \"second\"]}"));
}

TEST(shipped_endpoint, fallback_without_the_file) {
  endpoint_run run = run_shipped(nullptr);
  SKIP_IF_NO_NAMESPACE(run);
  ASSERT_TRUE(run.exited_zero()) << run.describe();
  EXPECT_EQ(run.out, cgi_response(not_loaded_body));
}

} // namespace
