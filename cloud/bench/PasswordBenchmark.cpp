// The cost of creating an account and of a sign-in: both are dominated by
// Argon2id at the parameters the server uses.
#include "auth/Passwords.h"

#include <benchmark/benchmark.h>

using namespace tavelo::cloud;

static void HashPassword(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(hashPassword("correct horse battery staple"));
}
BENCHMARK(HashPassword)->Unit(benchmark::kMillisecond)->UseRealTime();

static void VerifyPassword(benchmark::State& state) {
    std::string hash = hashPassword("correct horse battery staple");
    for (auto _ : state)
        benchmark::DoNotOptimize(verifyPassword(hash, "correct horse battery staple"));
}
BENCHMARK(VerifyPassword)->Unit(benchmark::kMillisecond)->UseRealTime();
