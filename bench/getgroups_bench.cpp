// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// Per-request cost of the endpoint against the floor of any CGI program, a
// plain-script peer, and GLib's parse alone for large files. Programs under
// comparison run alternately, so machine noise hits them alike. Writes
// markdown tables to standard output; --plot FILE.png adds a plot.
//
// getgroups_bench [--rounds N] [--max-groups N] [--plot FILE.png]
//                 [--no-callgrind] [--no-wrk]
#include "web_server.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Each measurement starts a real process through run_in, which returns its wall time, peak memory
// and page faults or throws if it fails. The stages run one after another from main: per_request,
// instructions, scaling, throughput and plot. They share a scratch folder that is also the
// children's working directory, and each measuring stage first writes the data file it needs.
// Every stage but plot prints its table as it goes; plot draws the rows that scaling returned. Any
// exception ends the run in main with exit code 1.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

// name is the label in the tables and argv the command line. argv[0] has to be a path, because
// posix_spawn does not search PATH and throughput copies that file.
struct program {
  const char *name;
  std::vector<std::string> argv;
};

struct run_result {
  double seconds;
  double peak_mb;
  long page_faults; // minor faults: pages the process touched first
};

struct options {
  int rounds = 1000;
  long max_groups = 1000000;
  std::string plot;
  bool callgrind = true;
  bool wrk = true;
};

// Runs argv in dir with standard output to out (and standard error to err,
// when given); fails unless it exits 0.
run_result run_in(const std::vector<std::string> &argv, const std::string &dir,
                  const char *out = "/dev/null", const char *err = nullptr) {
  // File actions run in the child in the order they were added, so the directory change comes
  // first and a relative output path would resolve inside dir.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, out,
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (err != nullptr)
    posix_spawn_file_actions_addopen(&actions, 2, err,
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The pointers borrow the strings in argv, which outlives the call. The cast is needed because
  // posix_spawn takes char *const[]; the list must end with a null pointer.
  std::vector<char *> args;
  for (const auto &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);

  // The clock starts after the arguments are ready and stops once the child is reaped, so the time
  // covers spawn, exec, the run itself and exit.
  auto start = clock_type::now();
  pid_t pid;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot start " + argv[0]);
  int status;
  rusage usage;
  // wait4 rather than waitpid, because it also gives the resource usage of this one child;
  // getrusage would mix all children reaped so far.
  wait4(pid, &status, 0, &usage);
  auto end = clock_type::now();
  posix_spawn_file_actions_destroy(&actions);
  // Death by a signal counts as a failure too, so a crashed run never enters the samples.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " failed");
  // Linux reports ru_maxrss in kilobytes, hence the division by 1024.
  return {std::chrono::duration<double>(end - start).count(),
          usage.ru_maxrss / 1024.0, usage.ru_minflt};
}

// Takes the samples by value, so sorting leaves the caller's vector in run order. Needs at least
// one sample; an even count averages the middle two, so 1, 2, 3, 10 gives 2.5.
double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  size_t n = samples.size();
  return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

double mean(const std::vector<double> &samples) {
  double sum = 0;
  for (double s : samples)
    sum += s;
  return sum / samples.size();
}

// Replaces whatever the path held. Group names are numbered and so unique; a group with a
// one-digit number takes 40 bytes, so 10 groups make 400.
void write_groups(const std::string &path, long groups) {
  std::ofstream out(path, std::ios::binary);
  for (long i = 0; i < groups; ++i)
    out << "[group " << i << "]\nkey1=value one\nkey2=value two\n";
}

std::string scratch_folder() {
  // An array, not a pointer to a literal: mkdtemp writes the chosen name over the X's in place.
  char pattern[] = "/tmp/getgroups-bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr)
    throw std::runtime_error("mkdtemp");
  return pattern;
}

void per_request(const options &opt, const std::string &dir,
                 const program &endpoint, const program &floor,
                 const program &peer) {
  write_groups(dir + "/data.conf", 20);
  std::vector<double> endpoint_us, floor_us, peer_us;
  long faults[3] = {};
  // index picks the slot in faults, which keeps the count of the latest run only, while times are
  // collected for every run.
  auto sample = [&dir, &faults](const program &p, int index,
                                std::vector<double> &us) {
    run_result r = run_in(p.argv, dir);
    us.push_back(r.seconds * 1e6);
    faults[index] = r.page_faults;
  };
  for (int round = 0; round < opt.rounds; ++round) {
    sample(endpoint, 0, endpoint_us);
    sample(floor, 1, floor_us);
    if (round % 10 == 0) // the script is slow: a tenth as many runs
      sample(peer, 2, peer_us);
  }
  // The divisor for the whole ratio column, so the floor's own row shows 1.00.
  double floor_median = median(floor_us);
  std::printf("## Per request: 20-group data file, runs alternating\n\n"
              "| program | runs | median µs | mean µs | median × floor | "
              "page faults |\n|---|---:|---:|---:|---:|---:|\n");
  int index = 0;
  // The order must match the indexes 0, 1 and 2 given to sample above, since index++ pairs each
  // row with its fault count.
  for (auto [p, samples] : {std::pair{&endpoint, &endpoint_us},
                            {&floor, &floor_us},
                            {&peer, &peer_us}})
    std::printf("| %s | %zu | %.0f | %.0f | %.2f | %ld |\n", p->name,
                samples->size(), median(*samples), mean(*samples),
                median(*samples) / floor_median, faults[index++]);
  std::printf("\nThe script peer takes %.1fx the endpoint's time.\n\n",
              median(peer_us) / median(endpoint_us));
}

// Runs the program once under callgrind and returns the instruction count from its log, or -1 if
// the log has no such line.
long callgrind_instructions(const program &p, const std::string &dir) {
  std::string log = dir + "/callgrind.log";
  std::vector<std::string> argv = {VALGRIND, "--tool=callgrind",
                                   "--callgrind-out-file=/dev/null"};
  // The program's own command line follows valgrind's options, so valgrind runs it as its client.
  argv.insert(argv.end(), p.argv.begin(), p.argv.end());
  // Valgrind writes its summary to standard error, so that stream is the one kept.
  run_in(argv, dir, "/dev/null", log.c_str());
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    // Searched for anywhere in the line, as valgrind puts the process id in front. The label is 12
    // characters long, so at + 12 is where the number begins.
    size_t at = line.find("Collected : ");
    if (at != std::string::npos)
      return std::atol(line.c_str() + at + 12);
  }
  return -1;
}

void instructions(const std::string &dir, const program &endpoint,
                  const program &floor, const program &parse_only) {
  write_groups(dir + "/data.conf", 20);
  long e = callgrind_instructions(endpoint, dir);
  long f = callgrind_instructions(floor, dir);
  // The floor reads no file, so for the large file the endpoint is compared with the parse alone
  // instead.
  write_groups(dir + "/data.conf", 100000);
  long e_large = callgrind_instructions(endpoint, dir);
  long p_large = callgrind_instructions(parse_only, dir);
  std::printf("## Instructions (callgrind)\n\n"
              "| program | data file | instructions | × floor |\n"
              "|---|---|---:|---:|\n"
              "| %s | 20 groups | %ld | %.2f |\n"
              "| %s | none read | %ld | 1.00 |\n"
              "| %s | 100,000 groups | %ld | %.2f |\n"
              "| %s | 100,000 groups | %ld | 1.00 |\n\n",
              endpoint.name, e, double(e) / f, floor.name, f, endpoint.name,
              e_large, double(e_large) / p_large, parse_only.name, p_large);
}

struct scale_row {
  long groups;
  double file_mb, endpoint_ms, parse_ms, endpoint_mb, parse_mb;
};

std::vector<scale_row> scaling(const options &opt, const std::string &dir,
                               const program &endpoint,
                               const program &parse_only) {
  std::vector<scale_row> rows;
  std::printf("## Scaling: groups of two keys each, runs alternating\n\n"
              "| groups | file MB | endpoint ms | parse-only ms | time × | "
              "endpoint peak MB | parse-only peak MB | memory × |\n"
              "|---:|---:|---:|---:|---:|---:|---:|---:|\n");
  for (long groups : {10L, 1000L, 100000L, 1000000L}) {
    // Sizes ascend, so the first one over the limit ends the table: a limit of 50000 leaves the
    // rows for 10 and 1000.
    if (groups > opt.max_groups)
      break;
    std::string file = dir + "/data.conf";
    write_groups(file, groups);
    // Larger files get fewer repetitions to bound the total time: 50 runs each at 10 and 1000
    // groups, 10 at 100000 and 5 at 1000000.
    int reps = groups >= 1000000 ? 5 : groups >= 100000 ? 10 : 50;
    std::vector<double> e_ms, p_ms, e_mb, p_mb;
    for (int i = 0; i < reps; ++i) {
      run_result e = run_in(endpoint.argv, dir);
      run_result p = run_in(parse_only.argv, dir);
      e_ms.push_back(e.seconds * 1e3);
      p_ms.push_back(p.seconds * 1e3);
      e_mb.push_back(e.peak_mb);
      p_mb.push_back(p.peak_mb);
    }
    scale_row row{groups,       fs::file_size(file) / 1e6,
                  median(e_ms), median(p_ms),
                  median(e_mb), median(p_mb)};
    rows.push_back(row);
    std::printf("| %ld | %.2f | %.2f | %.2f | %.2f | %.1f | %.1f | %.2f |\n",
                groups, row.file_mb, row.endpoint_ms, row.parse_ms,
                row.endpoint_ms / row.parse_ms, row.endpoint_mb, row.parse_mb,
                row.endpoint_mb / row.parse_mb);
  }
  std::printf("\n");
  return rows;
}

double wrk_requests_per_second(const std::string &url, const std::string &dir) {
  std::string out = dir + "/wrk.out";
  // wrk prints its report on standard output, which goes to a file here to be searched for the
  // rate.
  run_in({WRK, "-t", "2", "-c", "8", "-d", "4s", url}, dir, out.c_str());
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("Requests/sec:", 0) == 0)
      return std::atof(line.c_str() + 13);
  return -1;
}

void throughput(const std::string &dir, const program &endpoint,
                const program &floor) {
  std::string site = dir + "/site", work = dir + "/work";
  // The folders must exist before the copies, since copy_file creates no parent directories.
  fs::create_directories(site + "/cgi-bin");
  fs::create_directories(work);
  fs::copy_file(endpoint.argv[0], site + "/cgi-bin/getgroups.cgi");
  fs::copy_file(floor.argv[0], site + "/cgi-bin/floor.cgi");
  write_groups(site + "/cgi-bin/data.conf", 20);
  // Constructed once the site is filled, and kept until the function returns, so both programs are
  // measured through the same server.
  web_server server(server_kind::lighttpd, site, work);
  std::vector<double> e, f;
  for (int i = 0; i < 2; ++i) {
    e.push_back(
        wrk_requests_per_second(server.url("/cgi-bin/getgroups.cgi"), work));
    f.push_back(
        wrk_requests_per_second(server.url("/cgi-bin/floor.cgi"), work));
  }
  std::printf("## Through lighttpd: wrk, 8 connections, 2 x 4 s each, "
              "alternating\n\n"
              "| program | requests/s | × floor |\n|---|---:|---:|\n"
              "| %s | %.0f | %.2f |\n| %s | %.0f | 1.00 |\n\n",
              endpoint.name, mean(e), mean(e) / mean(f), floor.name, mean(f));
}

void plot(const std::string &png, const std::string &dir,
          const std::vector<scale_row> &rows) {
  // Columns in the data file are groups, endpoint ms, parse ms, endpoint MB and parse MB; the
  // "using" clauses in the script refer to them by these positions.
  std::string data = dir + "/scaling.dat", script = dir + "/scaling.gp";
  std::ofstream d(data);
  for (const scale_row &r : rows)
    d << r.groups << ' ' << r.endpoint_ms << ' ' << r.parse_ms << ' '
      << r.endpoint_mb << ' ' << r.parse_mb << '\n';
  d.close();
  std::ofstream s(script);
  s << "set terminal pngcairo size 1200,480 font ',11'\n"
    << "set output '" << png << "'\n"
    << "set multiplot layout 1,2 title 'getgroups.cgi against GLib parse "
       "alone (groups of two keys)'\n"
    << "set logscale xy\nset grid\nset key top left\n"
    << "set xlabel 'groups'\nset ylabel 'wall time (ms)'\n"
    << "plot '" << data << "' using 1:2 with linespoints title 'endpoint', "
    << "'' using 1:3 with linespoints title 'parse only'\n"
    << "set ylabel 'peak memory (MB)'\n"
    << "plot '" << data << "' using 1:4 with linespoints title 'endpoint', "
    << "'' using 1:5 with linespoints title 'parse only'\n"
    << "unset multiplot\n";
  // Both files are closed before gnuplot starts, otherwise it could read text still sitting in the
  // stream buffers.
  s.close();
  run_in({GNUPLOT, script}, dir);
}

// An option that takes a value matches only if another argument follows, so a trailing "--rounds"
// ends in the usage error like an unknown option. The plot path is made absolute because gnuplot
// runs in the scratch folder, where a relative one would land.
options parse_options(int argc, char **argv) {
  options opt;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--rounds" && i + 1 < argc)
      opt.rounds = std::atoi(argv[++i]);
    else if (arg == "--max-groups" && i + 1 < argc)
      opt.max_groups = std::atol(argv[++i]);
    else if (arg == "--plot" && i + 1 < argc)
      opt.plot = fs::absolute(argv[++i]);
    else if (arg == "--no-callgrind")
      opt.callgrind = false;
    else if (arg == "--no-wrk")
      opt.wrk = false;
    else
      throw std::runtime_error("usage: getgroups_bench [--rounds N] "
                               "[--max-groups N] [--plot FILE.png] "
                               "[--no-callgrind] [--no-wrk]");
  }
  return opt;
}

} // namespace

int main(int argc, char **argv) {
  try {
    options opt = parse_options(argc, argv);
    // BUILD_KIND has to expand to a string literal, as it is joined to its neighbours at compile
    // time.
    program endpoint{"getgroups.cgi (" BUILD_KIND ")", {BENCH_ENDPOINT}};
    program floor{"floor (static, constant reply)", {FLOOR_CGI}};
    program peer{"Python peer", {PYTHON, PEER_SCRIPT}};
    program parse_only{"parse only", {PARSE_ONLY}};
    std::string dir = scratch_folder();

    per_request(opt, dir, endpoint, floor, peer);
    if (opt.callgrind)
      instructions(dir, endpoint, floor, parse_only);
    auto rows = scaling(opt, dir, endpoint, parse_only);
    if (opt.wrk)
      throughput(dir, endpoint, floor);
    if (!opt.plot.empty())
      plot(opt.plot, dir, rows);
    fs::remove_all(dir);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "getgroups_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
