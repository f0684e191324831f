#pragma once

#include "quotesite/sources/Listing.h"
#include "support/QuoteSiteProcess.h"
#include "tests/quotesite/SiteProbe.h"

#include <gtest/gtest.h>

#include <memory>

namespace sitetest {

// One real quote site (fixed clock, seed 1) shared by the tests of a suite, and the listing it
// serves.
class SiteTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        site_ = std::make_unique<testsupport::QuoteSiteProcess>();
        listing_ = std::make_unique<quotesite::Listing>(
            quotesite::LoadListing(QStringLiteral(TICKLANE_LISTINGS_FILE)).value());
    }
    static void TearDownTestSuite() {
        site_.reset();
        listing_.reset();
    }
    void SetUp() override { ASSERT_TRUE(site_->started()) << site_->failure().toStdString(); }

    static quint16 port() { return site_->port(); }
    static const quotesite::Listing& listing() { return *listing_; }

    static RawReply Get(const QByteArray& path) { return Exchange(port(), ReaderRequest(path)); }

    static inline std::unique_ptr<testsupport::QuoteSiteProcess> site_;
    static inline std::unique_ptr<quotesite::Listing> listing_;
};

}  // namespace sitetest
