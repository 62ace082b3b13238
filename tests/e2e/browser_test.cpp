// SPDX-FileCopyrightText: 2026 The getgroups authors
// SPDX-License-Identifier: MIT
// The example page in headless Chromium, served with the endpoint by
// lighttpd: what a person sees, read from the rendered DOM.
#include "run_endpoint.h"
#include "site.h"
#include "web_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <regex>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Text of the DOM as Chromium serialises it, entities back to characters.
std::string text_of(std::string html) {
  // The ampersand entity goes last, or text would be decoded twice: a page showing the four
  // characters &lt; is serialised as &amp;lt; and must come out as &lt; again, not as a bare <.
  for (auto [entity, character] : {std::pair{"&lt;", "<"},
                                   {"&gt;", ">"},
                                   {"&quot;", "\""},
                                   {"&nbsp;", "\xc2\xa0"},
                                   {"&amp;", "&"}}) {
    for (size_t at; (at = html.find(entity)) != std::string::npos;)
      html.replace(at, std::strlen(entity), character);
  }
  return html;
}

// What one load gave: message and groups are decoded text and stay empty when nothing matched,
// while dom is the raw output, kept for failure messages and for checks on markup.
struct rendered_page {
  std::string message;
  std::vector<std::string> groups;
  std::string dom;
};

class browser : public testing::Test {
protected:
  // Starts the server on a site without a data file. A test that needs one writes it before
  // load(), and the missing-file test relies on there being none.
  void SetUp() override {
    // Configuring found it; a browser that has gone since is a failure.
    ASSERT_EQ(access(CHROMIUM, X_OK), 0)
        << CHROMIUM << " is missing: install the Debian package chromium";
    for (const char *file : {"index.html", "getgroups.js"})
      fs::copy_file(std::string(EXAMPLES_DIR) + "/" + file,
                    site_.root() + "/" + file);
    server_ = std::make_unique<web_server>(server_kind::lighttpd, site_.root(),
                                           site_.work());
  }

  // Loads / and lets the page's fetch finish in virtual time.
  rendered_page load() {
    // --dump-dom prints the DOM to standard output, which is what load() parses; the virtual time
    // budget is in milliseconds. The profile lies in the work folder, apart from the user's own.
    std::vector<std::string> argv = {CHROMIUM,
                                     "--headless",
                                     "--disable-gpu",
                                     "--no-first-run",
                                     "--disable-background-networking",
                                     "--disable-component-update",
                                     "--disable-sync",
                                     "--disable-quic",
                                     "--user-data-dir=" + site_.work() +
                                         "/chromium",
                                     "--virtual-time-budget=10000",
                                     "--dump-dom",
                                     server_->url("/")};
    // Chromium's sandbox refuses to start as root; users never run as root.
    if (geteuid() == 0)
      argv.insert(argv.begin() + 1, "--no-sandbox");
    process_result run = run_process(argv);
    EXPECT_TRUE(run.exited_zero()) << run.describe();

    rendered_page page;
    page.dom = run.out;
    std::smatch match;
    // Text with a literal < still matches, since it is serialised as an entity. A paragraph
    // holding a child element doesn't, and leaves message empty.
    if (std::regex_search(run.out, match,
                          std::regex("<p id=\"message\"[^>]*>([^<]*)</p>")))
      page.message = text_of(match[1]);
    // A name turned into an element, as in <li><b>x</b></li>, would not match and so would be
    // missing from groups.
    std::regex item("<li>([^<]*)</li>");
    // The iterator refers to run.out and item without copying them, so both are named objects that
    // outlive the loop.
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), item);
         it != std::sregex_iterator(); ++it)
      page.groups.push_back(text_of((*it)[1]));
    return page;
  }

  // Declared before server_, so destroyed after it.
  site site_;
  std::unique_ptr<web_server> server_;
};

TEST_F(browser, shows_the_groups_in_file_order_as_text) {
  site_.write_data("[caf\xc3\xa9 \xe2\x98\x95]\n"
                   "[say \"hi\"]\n"
                   "[back\\slash]\n"
                   "[100% sure]\n"
                   "[<b>not markup</b>]\n"
                   "[\xd0\xb3\xd1\x80\xd1\x83\xd0\xbf\xd0\xbf\xd0\xb0]\n");
  rendered_page page = load();
  EXPECT_EQ(page.message, "6 groups:") << page.dom;
  EXPECT_EQ(page.groups,
            (std::vector<std::string>{
                "caf\xc3\xa9 \xe2\x98\x95", "say \"hi\"", "back\\slash",
                "100% sure", "<b>not markup</b>",
                "\xd0\xb3\xd1\x80\xd1\x83\xd0\xbf\xd0\xbf\xd0\xb0"}))
      << page.dom;
  // Searched in the raw DOM: text_of would turn the escaped name into the very string that must be
  // absent.
  EXPECT_EQ(page.dom.find("<b>not markup"), std::string::npos)
      << "a group name became markup";
}

TEST_F(browser, tells_of_an_empty_group_list) {
  site_.write_data("# nothing but a comment\n");
  rendered_page page = load();
  EXPECT_EQ(page.message, "The data file has no groups.") << page.dom;
  EXPECT_TRUE(page.groups.empty());
}

TEST_F(browser, explains_status_4_for_a_missing_file) {
  rendered_page page = load(); // no data file written
  // rfind from position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the message open.
  EXPECT_EQ(
      page.message.rfind("The data file could not be loaded (status 4)", 0), 0u)
      << page.dom;
  EXPECT_TRUE(page.groups.empty());
}

TEST_F(browser, explains_a_failed_request) {
  // Only the program goes, with the server already running, so the 404 comes from the server
  // itself.
  fs::remove(site_.cgi_bin() + "/getgroups.cgi");
  rendered_page page = load();
  EXPECT_EQ(page.message, "The request failed: the server answered 404.")
      << page.dom;
  EXPECT_TRUE(page.groups.empty());
}

} // namespace
