#pragma once

// The main window, shown, in a fresh home folder that is the current folder, with every message
// box it asks for recorded and answered OK.
#include <QDir>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/MessageBox.h"
#include "quote/QuoteSession.h"
#include "support/TestSupport.h"
#include "ui/Tickform.h"

namespace testsupport {

class WindowInHomeFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        startFolder_ = QDir::currentPath();
        QDir::setCurrent(QString::fromStdString(home_.path()));
        platform::SetMessageHandler([this](const platform::MessageRequest& request) {
            messages_.push_back(request);
            return platform::MessageAnswer::Ok;
        });
        session_ = std::make_unique<QuoteSession>();
        form_ = std::make_unique<ui::TFormQuote>(*session_);
        form_->show();
        SpinEvents(20);
    }

    void TearDown() override {
        form_.reset();
        platform::SetMessageHandler(nullptr);
        QDir::setCurrent(startFolder_);
    }

    TempDir home_;
    QString startFolder_;
    std::vector<platform::MessageRequest> messages_;
    std::unique_ptr<QuoteSession> session_;
    std::unique_ptr<ui::TFormQuote> form_;
};

}  // namespace testsupport
