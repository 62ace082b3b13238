// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The executable as installed, with its compiled-in data file path. The test
// can't write to /etc, so the child gets a mount namespace of its own in which
// an overlay puts a fixture at that path. A probe of its own asks first
// whether this machine allows that; it decides the skip, and once it has
// passed, a child whose namespace or overlay can't be made is a failure.
#include "reply_cases.h"
#include "run_endpoint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string compiled_in_path = GETGROUPS_DATA_FILE;

// "/" for a path with no folder before its last part, so that walking up
// always ends there.
std::string parent_of(const std::string &path) {
  size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

bool is_dir(const std::string &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// An overlay over the deepest folder on the data file's path that exists,
// with an empty upper layer, and the path from that folder to the file.
struct overlay_plan {
  std::string lower, upper, work, inside, mount_options;
};

overlay_plan plan_overlay(const scratch_dir &dir) {
  // Configuring refuses a relative path; this keeps a wrong one from
  // hanging the walk up or naming the wrong file.
  if (compiled_in_path.empty() || compiled_in_path[0] != '/')
    throw std::runtime_error("the compiled-in data file path \"" +
                             compiled_in_path + "\" is not absolute");
  overlay_plan plan;
  plan.lower = parent_of(compiled_in_path);
  while (plan.lower != "/" && !is_dir(plan.lower))
    plan.lower = parent_of(plan.lower);
  plan.upper = dir.file("upper");
  plan.work = dir.file("work");
  mkdir(plan.upper.c_str(), 0755);
  mkdir(plan.work.c_str(), 0755);
  plan.inside = plan.lower == "/"
                    ? compiled_in_path.substr(1)
                    : compiled_in_path.substr(plan.lower.size() + 1);
  plan.mount_options = "lowerdir=" + plan.lower + ",upperdir=" + plan.upper +
                       ",workdir=" + plan.work;
  return plan;
}

// Lays content (or, for nullptr, a whiteout) at the data file's path in the
// upper layer.
void place(const scratch_dir &dir, const overlay_plan &plan,
           const char *content) {
  for (size_t slash = plan.inside.find('/'); slash != std::string::npos;
       slash = plan.inside.find('/', slash + 1))
    mkdir((plan.upper + "/" + plan.inside.substr(0, slash)).c_str(), 0755);
  if (content != nullptr)
    dir.write("upper/" + plan.inside, content);
  else // a whiteout hides a data file the machine may really have
    mknod(dir.file("upper/" + plan.inside).c_str(), S_IFCHR, 0);
}

// In the child before exec: a private mount namespace, then the overlay.
// A step that fails says which on standard error and ends the child.
constexpr int setup_failed = 70;

void enter_overlay(const overlay_plan &plan) {
  const char *step = nullptr;
  if (unshare(CLONE_NEWNS) != 0)
    step = "unshare(CLONE_NEWNS)";
  else if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    step = "making / private";
  else if (mount("overlay", plan.lower.c_str(), "overlay", 0,
                 plan.mount_options.c_str()) != 0)
    step = "the overlay mount";
  if (step == nullptr)
    return;
  dprintf(2, "child setup: %s: %s\n", step, std::strerror(errno));
  _exit(setup_failed);
}

// Whether a child may have its namespace and overlay here, asked on its own
// with an empty upper layer; empty if it may, else what stopped it.
std::string overlay_refused() {
  scratch_dir dir;
  overlay_plan plan = plan_overlay(dir);
  endpoint_options options;
  options.child_setup = [&plan] { enter_overlay(plan); };
  process_result probe = run_process({"/bin/true"}, options);
  return probe.exited_zero() ? "" : probe.describe();
}

endpoint_run run_shipped(const char *content) {
  scratch_dir dir;
  overlay_plan plan = plan_overlay(dir);
  place(dir, plan, content);
  endpoint_options options;
  options.child_setup = [&plan] { enter_overlay(plan); };
  return run_endpoint(target_command(SHIPPED_ENDPOINT), options);
}

class shipped_endpoint : public testing::Test {
protected:
  static void SetUpTestSuite() {
    try {
      refused_ = overlay_refused();
    } catch (const std::exception &e) {
      problem_ = e.what();
    }
  }
  void SetUp() override {
    ASSERT_EQ(problem_, "");
    if (!refused_.empty())
      GTEST_SKIP() << (geteuid() == 0
                           ? "no private mount namespace with an overlay "
                             "here: "
                           : "needs root: a private mount namespace with an "
                             "overlay of the data file's folder: ")
                   << refused_;
  }
  static std::string refused_, problem_;
};

std::string shipped_endpoint::refused_;
std::string shipped_endpoint::problem_;

TEST_F(shipped_endpoint, reads_the_compiled_in_path) {
  endpoint_run run = run_shipped("[first]\n[second]\n");
  ASSERT_TRUE(run.exited_zero()) << run.describe();
  EXPECT_EQ(
      run.out,
      cgi_response("{\"Status\": 0, \"Groups\": [\"first\", \"second\"]}"));
}

TEST_F(shipped_endpoint, fallback_without_the_file) {
  endpoint_run run = run_shipped(nullptr);
  ASSERT_TRUE(run.exited_zero()) << run.describe();
  EXPECT_EQ(run.out, cgi_response(not_loaded_body));
}

} // namespace
