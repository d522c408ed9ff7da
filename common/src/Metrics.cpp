/*
 * Collects counters, request durations and gauges, and renders them in the Prometheus text format.
 * Counters and histograms are stored as they are reported, keyed by their labels, while a gauge is
 * a callback read only during render. One mutex covers all of this state, so a rendered page is
 * consistent across counters and histograms. The prefix is added at rendering, so callers register
 * and increment names without it.
 */
#include "mureva/common/Metrics.h"

#include <array>
#include <cstdio>

namespace mureva::common {
namespace {

// Upper bounds in seconds, ascending. A histogram's buckets run parallel to this array, index by
// index.
constexpr std::array<double, 12> bucketBounds = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                 0.05,   0.1,   0.25,   0.5,   1,    5};

// 17 significant digits are enough for a double to be read back unchanged.
std::string formatNumber(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

std::string escapeLabel(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\' || c == '"')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// extra is a finished pair such as le="0.5" and goes in unescaped after the labels. With neither
// labels nor extra the result is empty, so the metric name stands without braces.
std::string formatLabels(const Labels& labels, const std::string& extra = {}) {
    if (labels.empty() && extra.empty())
        return {};
    std::string out = "{";
    for (const auto& [key, value] : labels) {
        // A size above 1 means that something already follows the opening brace.
        if (out.size() > 1)
            out += ',';
        out += key + "=\"" + escapeLabel(value) + '"';
    }
    if (!extra.empty()) {
        if (out.size() > 1)
            out += ',';
        out += extra;
    }
    return out + '}';
}

} // namespace

Metrics::Metrics(std::string prefix)
    : prefix_(std::move(prefix)) {}

void Metrics::observeRequest(std::string_view method, std::string_view route, int status,
                             double seconds) {
    Labels routeLabels{{"method", std::string(method)}, {"route", std::string(route)}};
    // Only the counter is split by status; the durations of a route and method share one
    // histogram.
    Labels statusLabels = routeLabels;
    statusLabels.emplace_back("status", std::to_string(status));
    std::lock_guard lock(mutex_);
    counters_["http_requests_total"][statusLabels] += 1;
    auto& histogram = durations_[routeLabels];
    if (histogram.buckets.empty())
        histogram.buckets.resize(bucketBounds.size());
    // Buckets are cumulative, as the format wants: 0.003 s raises the nine from 0.005 to 5. A
    // request of 7 s raises none and shows only in count.
    for (std::size_t i = 0; i < bucketBounds.size(); ++i)
        if (seconds <= bucketBounds[i])
            ++histogram.buckets[i];
    ++histogram.count;
    histogram.sum += seconds;
}

void Metrics::describe(const std::string& name, const std::string& help) {
    std::lock_guard lock(mutex_);
    help_[name] = help;
}

void Metrics::increment(const std::string& name, const Labels& labels, double by) {
    std::lock_guard lock(mutex_);
    counters_[name][labels] += by;
}

void Metrics::addGauge(const std::string& name, const std::string& help,
                       std::function<double()> read) {
    // Each call appends, so a name should be added once; a second time would render its header and
    // sample again.
    std::lock_guard lock(mutex_);
    help_[name] = help;
    gauges_.emplace_back(name, std::move(read));
}

std::string Metrics::render() const {
    std::lock_guard lock(mutex_);
    std::string out;
    auto header = [&](const std::string& name, const char* type) {
        auto help = help_.find(name);
        if (help != help_.end())
            out += "# HELP " + prefix_ + name + ' ' + help->second + '\n';
        out += "# TYPE " + prefix_ + name + ' ' + type + '\n';
    };
    for (const auto& [name, series] : counters_) {
        header(name, "counter");
        for (const auto& [labels, value] : series)
            out += prefix_ + name + formatLabels(labels) + ' ' + formatNumber(value) + '\n';
    }
    if (!durations_.empty()) {
        const std::string name = "http_request_duration_seconds";
        header(name, "histogram");
        for (const auto& [labels, histogram] : durations_) {
            for (std::size_t i = 0; i < bucketBounds.size(); ++i)
                out += prefix_ + name + "_bucket" +
                       formatLabels(labels, "le=\"" + formatNumber(bucketBounds[i]) + '"') + ' ' +
                       std::to_string(histogram.buckets[i]) + '\n';
            // The format requires a +Inf bucket equal to the count, so it is written from count
            // and not stored.
            out += prefix_ + name + "_bucket" + formatLabels(labels, "le=\"+Inf\"") + ' ' +
                   std::to_string(histogram.count) + '\n';
            out += prefix_ + name + "_sum" + formatLabels(labels) + ' ' +
                   formatNumber(histogram.sum) + '\n';
            out += prefix_ + name + "_count" + formatLabels(labels) + ' ' +
                   std::to_string(histogram.count) + '\n';
        }
    }
    for (const auto& [name, read] : gauges_) {
        header(name, "gauge");
        // The callback runs with mutex_ held: it must not call back into this object, and a slow
        // one delays observeRequest.
        out += prefix_ + name + ' ' + formatNumber(read()) + '\n';
    }
    return out;
}

} // namespace mureva::common
