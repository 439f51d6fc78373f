#include "KeyTable.h"

#include "SeededRandom.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Each key's values as a multimap has them, in the order added, and no
// value for any other key: for tables of no key, one, and many, keys
// drawn from few (each many times) or from all 64-bit values, mixed or
// taken as they are (wrongly, for the few).
TEST(KeyTable, FindsEachValueOfAKeyInTheOrderAdded)
{
    using Keys = typonaut::KeyTable::Keys;
    SeededRandom random;
    for (const auto &[size, kind] : {std::pair{0, Keys::Plain}, {1, Keys::Plain}, {2, Keys::Random}, {3, Keys::Plain},
                                    {100, Keys::Random}, {5000, Keys::Plain}, {70000, Keys::Random}}) {
        for (const std::uint64_t drawnFrom : {std::uint64_t(4), std::uint64_t(size) + 1, ~std::uint64_t(0)}) {
            SCOPED_TRACE(std::to_string(size) + " values of keys below " + std::to_string(drawnFrom) +
                         (kind == Keys::Random ? ", as they are" : ", mixed"));
            typonaut::KeyTable table(kind);
            std::multimap<std::uint64_t, std::uint32_t> expected;
            std::set<std::uint64_t> keys;
            for (std::size_t i = 0; i < std::size_t(size); ++i) {
                const std::uint64_t key = random.engine() % drawnFrom;
                const auto value = std::uint32_t(random.engine());
                table.add(key, value);
                expected.emplace(key, value);
                keys.insert(key);
            }
            table.finish();
            EXPECT_EQ(table.empty(), size == 0);
            // The keys added and as many others.
            for (std::size_t i = 0; i < std::size_t(size); ++i)
                keys.insert(random.engine() % drawnFrom);
            for (const std::uint64_t key : keys) {
                std::vector<std::uint32_t> found;
                table.find(key, [&](std::uint32_t value) { found.push_back(value); });
                std::vector<std::uint32_t> values;
                for (auto [at, end] = expected.equal_range(key); at != end; ++at)
                    values.push_back(at->second);
                ASSERT_EQ(found, values) << "key " << key;
            }
        }
    }
}

} // namespace
