#pragma once

// Counters, request histograms and gauges, rendered in the Prometheus text
// format. Thread-safe; label sets must stay small (route patterns, not paths).

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mureva::common {

using Labels = std::vector<std::pair<std::string, std::string>>;

class Metrics {
public:
    explicit Metrics(std::string prefix);

    // http_requests_total{method,route,status} and
    // http_request_duration_seconds{method,route} (a histogram).
    void observeRequest(std::string_view method, std::string_view route, int status,
                        double seconds);
    void describe(const std::string& name, const std::string& help);
    void increment(const std::string& name, const Labels& labels = {}, double by = 1);
    // Read when rendered.
    void addGauge(const std::string& name, const std::string& help, std::function<double()> read);

    std::string render() const;

private:
    struct Histogram {
        std::vector<unsigned long long> buckets;
        unsigned long long count = 0;
        double sum = 0;
    };
    std::string prefix_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> help_;
    std::map<std::string, std::map<Labels, double>> counters_;
    std::map<Labels, Histogram> durations_;
    std::vector<std::pair<std::string, std::function<double()>>> gauges_;
};

} // namespace mureva::common
