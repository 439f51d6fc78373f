#pragma once

// The protected domains and names of the --contains benchmarks, each as
// its base and public suffix: the same for every benchmark that takes
// them, from one seed. Three names in a hundred use a brand as phishing
// names do: joined to words, with a hyphen, as labels in front of another
// domain; the rest are random labels.

#include <random>
#include <string>
#include <vector>

struct ContainsDomain {
    std::string base, suffix;
    std::string text() const { return base + '.' + suffix; }
};

struct ContainsData {
    std::vector<ContainsDomain> words, names;
};

inline ContainsData MakeContainsData(int words, int names)
{
    ContainsData data;
    std::mt19937_64 random(20261226);
    const std::vector<std::string> suffixes = {"com", "net", "org", "de", "co.uk", "io"};
    const auto label = [&](std::size_t length) {
        std::string t;
        for (std::size_t i = 0; i < length; ++i)
            t += char('a' + random() % 26);
        return t;
    };
    const auto suffix = [&] { return suffixes[random() % suffixes.size()]; };
    // Each draw in its own statement: their order is the data.
    for (int i = 0; i < words; ++i) {
        std::string base = label(5 + random() % 10);
        data.words.push_back({std::move(base), suffix()});
    }
    for (int i = 0; i < names; ++i) {
        std::string name = label(5 + random() % 12);
        if (random() % 100 < 3) {
            const std::string &brand = data.words[random() % data.words.size()].base;
            switch (random() % 3) {
            case 0:
                name = brand + "-" + name;
                break;
            case 1:
                name += brand;
                break;
            default:
                name = "www." + brand + ".com." + name;
            }
        }
        data.names.push_back({std::move(name), suffix()});
    }
    return data;
}
