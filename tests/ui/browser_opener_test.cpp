// "Display Details" with no browser: the desktop's opener (xdg-open, here stand-ins that answer
// as xdg-open does: its status 3 and its message when no browser or handler is found) and a
// box that says so, since nothing else on the screen would.
#include <QLineEdit>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "platform/Browser.h"
#include "tests/ui/WindowFixture.h"
#include "ui/BrowserOpener.h"

namespace {

class BrowserOpenerTest : public testsupport::WindowInHomeFolder {
  protected:
    void SetUp() override {
        WindowInHomeFolder::SetUp();
        path_ = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin_.path()));
    }
    void TearDown() override {
        qputenv("PATH", path_);
        platform::SetUrlOpener(nullptr);
        WindowInHomeFolder::TearDown();
    }

    void StandIn(const std::string& script) {
        bin_.write("xdg-open", "#!/bin/sh\n" + script);
        ::chmod(bin_.file("xdg-open").c_str(), 0755);
    }

    // Display Details of IBM through the desktop's opener; true once it has ended.
    bool OpenChart() {
        platform::SetUrlOpener(ui::DesktopUrlOpener(form_.get()));
        form_->Edit1->setText(QStringLiteral("IBM"));
        form_->Button3Click();
        return testsupport::WaitFor([this] { return form_->findChildren<QProcess*>().isEmpty(); },
                                    10000);
    }

    testsupport::TempDir bin_;
    QByteArray path_;
};

TEST_F(BrowserOpenerTest, NoBrowserIsSaidInABoxWithTheOpenersReason) {
    StandIn("echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3\n");
    ASSERT_TRUE(OpenChart());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].caption, "Alter");
    const std::string address = "http://" + form_->Server.host + ":" +
                                std::to_string(form_->Server.port) + "/q/bc?s=IBM&t=1y";
    EXPECT_EQ(messages_[0].text.rfind("No web browser opened " + address +
                                          " (xdg-open: no method available for opening '" +
                                          address + "'). Install a web browser",
                                      0),
              0u)
        << messages_[0].text;
}

TEST_F(BrowserOpenerTest, AnOpenedPageSaysNothingAndAMissingOpenerIsSaid) {
    StandIn("printf '%s' \"$1\" > \"${0%/*}/opened\"\n");  // PATH has nothing else
    ASSERT_TRUE(OpenChart());
    EXPECT_TRUE(messages_.empty());
    EXPECT_NE(bin_.read("opened").find("/q/bc?s=IBM&t=1y"), std::string::npos);

    std::remove(bin_.file("xdg-open").c_str());
    ASSERT_TRUE(OpenChart());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find("(xdg-open cannot be started: "), std::string::npos)
        << messages_[0].text;

    // No opener at all (none set up): the same box at once.
    messages_.clear();
    platform::SetUrlOpener(nullptr);
    form_->Button3Click();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].text.find("No web browser opened http://"), std::string::npos);
}

}  // namespace
