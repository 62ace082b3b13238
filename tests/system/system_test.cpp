// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The whole stack on 64-bit Arm Linux: Debian's arm64 kernel under
// qemu-system-aarch64, the endpoint installed from its arm64 .deb, and arm64
// web servers running it, tested from here through ports forwarded to
// 127.0.0.1. One guest serves every test of the suite.
#include "curl_client.h"
#include "process.h"
#include "reply_cases.h"
#include "requests.h"
#include "run_endpoint.h"
#include "server_kinds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char *kind_name(data_file kind) {
  switch (kind) {
  case data_file::missing:
    return "missing";
  case data_file::regular:
    return "regular";
  case data_file::directory:
    return "directory";
  case data_file::unreadable:
    return "unreadable";
  case data_file::fifo:
    return "fifo";
  case data_file::link_to_fifo:
    return "link_to_fifo";
  case data_file::device:
    return "device";
  case data_file::dangling:
    return "dangling";
  }
  return "?";
}

double seconds_since(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t)
      .count();
}

const std::string serve_data = "[alpha]\n[beta gamma]\n[caf\xc3\xa9]\n";
const std::string serve_body =
    "{\"Status\": 0, \"Groups\": [\"alpha\", \"beta gamma\", "
    "\"caf\xc3\xa9\"]}";

// The guest's console marker lines ("@@ ...") and the ports its servers
// answer on.
class guest {
public:
  guest(const std::string &work) : work_(work) {}
  ~guest() { stop(); }

  // Builds the image and boots it; an empty result means it runs, anything
  // else says why not.
  std::string start() {
    std::string cases = make_cases();
    auto started = std::chrono::steady_clock::now();
    // The package the release ships, cross-built from the source package
    // by the fixture this test requires.
    process_result image =
        run_process({"sh", MAKE_IMAGE, IMAGE_DIR, SOURCE_DEB, cases});
    if (!image.exited_zero())
      return "image: " + image.out + image.err;
    std::printf("%s", image.out.c_str());
    image_seconds_ = seconds_since(started);

    busybox_port_ = free_port();
    lighttpd_port_ = free_port();
    console_ = work_ + "/console.log";
    std::string forward = "user,id=net0,restrict=on";
    forward +=
        ",hostfwd=tcp:127.0.0.1:" + std::to_string(busybox_port_) + "-:80";
    forward +=
        ",hostfwd=tcp:127.0.0.1:" + std::to_string(lighttpd_port_) + "-:8080";
    started = std::chrono::steady_clock::now();
    // BTI and PAC, which the build asks for, exist only on a CPU that has
    // them (the guest's init checks); the IMPDEF PAC algorithm is the one
    // that emulates fast.
    pid_ = spawn({"qemu-system-aarch64",
                  "-M",
                  "virt",
                  "-cpu",
                  "max,pauth-impdef=on",
                  "-smp",
                  "4",
                  "-m",
                  "512",
                  "-accel",
                  "tcg,thread=multi",
                  "-kernel",
                  std::string(IMAGE_DIR) + "/vmlinuz",
                  "-initrd",
                  std::string(IMAGE_DIR) + "/initrd.gz",
                  "-append",
                  "console=ttyAMA0 panic=-1 quiet",
                  "-display",
                  "none",
                  "-serial",
                  "file:" + console_,
                  "-monitor",
                  "none",
                  "-no-reboot",
                  "-netdev",
                  forward,
                  "-device",
                  "virtio-net-pci,netdev=net0,romfile="},
                 work_ + "/qemu.log");
    for (auto deadline = started + 300s;; std::this_thread::sleep_for(100ms)) {
      std::string console = read_file(console_);
      // The guest says FAILED for a module or server that did not come up,
      // and READY only once every server is up.
      if (console.find("FAILED") != std::string::npos)
        return "the guest failed to set up: " + console;
      if (console.find("@@ READY") != std::string::npos) {
        ready_seconds_ = seconds_since(started);
        return "";
      }
      int status;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return "qemu-system-aarch64 exited: " + read_file(work_ + "/qemu.log") +
               console;
      }
      if (std::chrono::steady_clock::now() > deadline)
        return "no READY from the guest in 300 s: " + console;
    }
  }

  // Stops the guest by its pid; its console stays in the image folder.
  void stop() {
    if (pid_ > 0)
      stop_group(pid_);
    pid_ = -1;
    if (!console_.empty())
      write_file(std::string(IMAGE_DIR) + "/last-console.log", console());
  }

  // The serial console's lines end in CR LF.
  std::string console() const {
    std::string text = read_file(console_);
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }
  std::string url(int port) const {
    return "http://127.0.0.1:" + std::to_string(port) +
           "/cgi-bin/getgroups.cgi";
  }
  int busybox_port() const { return busybox_port_; }
  int lighttpd_port() const { return lighttpd_port_; }
  double image_seconds() const { return image_seconds_; }
  double ready_seconds() const { return ready_seconds_; }

private:
  // /cases in the guest: each reply case's data file, kind and the exact
  // response; serve.conf for the servers; data_file, where the endpoint
  // reads it.
  std::string make_cases() {
    fs::path root = work_ + "/layer/cases";
    for (const reply_case &c : reply_cases()) {
      fs::path dir = root / c.name;
      fs::create_directories(dir);
      write_file(dir / "kind", kind_name(c.kind));
      write_file(dir / "content", c.content);
      write_file(dir / "expected", cgi_response(c.body));
    }
    write_file(root / "serve.conf", serve_data);
    write_file(root / "data_file", GETGROUPS_DATA_FILE);
    return work_ + "/layer";
  }

  std::string work_, console_;
  pid_t pid_ = -1;
  int busybox_port_ = 0, lighttpd_port_ = 0;
  double image_seconds_ = 0, ready_seconds_ = 0;
};

// Whether qemu-system-aarch64 can run here at all, asked on its own so that
// a guest that fails later is a failure, never a skip; empty if it can.
std::string qemu_missing() {
  process_result version = run_process({"qemu-system-aarch64", "--version"});
  if (!version.exited_zero())
    return "qemu-system-aarch64 --version: " + version.describe();
  process_result machines =
      run_process({"qemu-system-aarch64", "-machine", "help"});
  if (machines.out.find("\nvirt ") == std::string::npos)
    return "qemu-system-aarch64 has no virt machine: " + machines.out;
  return "";
}

class arm64_system : public testing::Test {
protected:
  static void SetUpTestSuite() {
    missing_ = qemu_missing();
    skip_ = !missing_.empty();
    if (skip_)
      return;
    work_ = new scratch_dir;
    guest_ = new guest(work_->path());
    problem_ = guest_->start();
    if (problem_.empty())
      std::printf("image built in %.1f s; guest ready %.1f s after qemu "
                  "started\n",
                  guest_->image_seconds(), guest_->ready_seconds());
  }
  static void TearDownTestSuite() {
    delete guest_; // stops the guest by its pid
    delete work_;
    guest_ = nullptr;
    work_ = nullptr;
  }
  void SetUp() override {
    if (skip_)
      GTEST_SKIP() << "qemu-system-aarch64 can't run here: " << missing_;
    ASSERT_EQ(problem_, "");
  }

  // The guest's servers, as the host's e2e suite knows them.
  struct server {
    const server_traits &traits;
    int port;
  };
  std::vector<server> servers() const {
    return {{traits(server_kind::busybox), guest_->busybox_port()},
            {traits(server_kind::lighttpd), guest_->lighttpd_port()}};
  }

  static scratch_dir *work_;
  static guest *guest_;
  static std::string problem_, missing_;
  static bool skip_;
};

scratch_dir *arm64_system::work_ = nullptr;
guest *arm64_system::guest_ = nullptr;
std::string arm64_system::problem_;
std::string arm64_system::missing_;
bool arm64_system::skip_ = false;

TEST_F(arm64_system, every_reply_case_is_exact_inside_the_guest) {
  std::string console = guest_->console();
  ASSERT_NE(console.find("@@ CASES DONE"), std::string::npos) << console;
  for (const reply_case &c : reply_cases())
    EXPECT_NE(console.find("@@ CASE " + std::string(c.name) + " PASS\n"),
              std::string::npos)
        << c.name << ":\n"
        << console;
  std::printf("%zu reply cases exact in the guest\n", reply_cases().size());
}

TEST_F(arm64_system, every_request_is_exact_through_the_arm64_servers) {
  for (const server &s : servers()) {
    for (const request_case &r : request_cases()) {
      SCOPED_TRACE(std::string(s.traits.name) + " " + r.name);
      http_response response = fetch(guest_->url(s.port), r.curl_args);
      ASSERT_EQ(response.status, 200) << response.raw << guest_->console();
      EXPECT_EQ(response.content_type, "application/json");
      EXPECT_EQ(response.content_length, std::to_string(serve_body.size()));
      EXPECT_EQ(response.body, r.head ? "" : serve_body);
    }
  }
}

TEST_F(arm64_system, no_url_of_the_endpoint_gets_a_range) {
  for (const server &s : servers()) {
    for (const endpoint_url &u : endpoint_urls()) {
      SCOPED_TRACE(std::string(s.traits.name) + " " + u.name);
      std::string url = "http://127.0.0.1:" + std::to_string(s.port) + u.path;
      EXPECT_TRUE(
          whole_reply_or_refused(fetch(url, range_request()), u, serve_body,
                                 s.traits.length == length_handling::kept));
    }
  }
}

TEST_F(arm64_system, load_of_500_requests) {
  const int count = 500;
  for (const server &s : servers()) {
    const int parallel = s.traits.load_parallel;
    SCOPED_TRACE(s.traits.name);
    std::string folder = work_->path() + "/load_" + s.traits.name;
    fs::create_directories(folder);
    int curl_exit = -1;
    std::string curl_error;
    auto started = std::chrono::steady_clock::now();
    std::vector<http_response> responses =
        fetch_many(guest_->url(s.port), count, parallel, folder, &curl_exit,
                   s.traits.closes_unannounced, &curl_error);
    double seconds = seconds_since(started);
    int failed = 0;
    for (const http_response &r : responses) {
      bool ok = r.status == 200 && r.body == serve_body && r.length_exact();
      if (!ok && failed++ < 3)
        ADD_FAILURE() << "bad response: " << r.raw;
    }
    EXPECT_EQ(curl_exit, 0) << curl_error;
    EXPECT_EQ(failed, 0);
    std::printf("%s: %d requests, %d at a time, %d failed, %.1f s, %.1f "
                "requests/s\n",
                s.traits.name, count, parallel, failed, seconds,
                count / seconds);
  }
}

} // namespace
