#pragma once

#include <array>

namespace ui {

// The choices of the two "Refresh Time" lists and the timer interval of each, in list order.
// Every interval is the one its caption names.
namespace refresh {

struct RefreshChoice {
    const char* caption;
    int intervalMs;
};

inline constexpr const char* kRefreshListPrompt = "Refresh Time";

inline constexpr int kSecondMs = 1000;
inline constexpr int kMinuteMs = 60 * kSecondMs;

// "Quotes" tab (ComboBox).
inline constexpr std::array<RefreshChoice, 8> kDelayedChoices{{
    {"2 minutes", 2 * kMinuteMs},
    {"5 minutes", 5 * kMinuteMs},
    {"10 minutes", 10 * kMinuteMs},
    {"15 minutes", 15 * kMinuteMs},
    {"20 minutes", 20 * kMinuteMs},
    {"30 minutes", 30 * kMinuteMs},
    {"45 minutes", 45 * kMinuteMs},
    {"60 minutes", 60 * kMinuteMs},
}};

// "RealTime" tab (ComboBox1).
inline constexpr std::array<RefreshChoice, 7> kRealTimeChoices{{
    {"30 seconds", 30 * kSecondMs},
    {"1 minute", 1 * kMinuteMs},
    {"2 minutes", 2 * kMinuteMs},
    {"5 minutes", 5 * kMinuteMs},
    {"10 minutes", 10 * kMinuteMs},
    {"15 minutes", 15 * kMinuteMs},
    {"20 minutes", 20 * kMinuteMs},
}};

}  // namespace refresh

}  // namespace ui
