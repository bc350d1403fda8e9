#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "import/TextItems.h"
#include "import/TrackTable.h"
#include "lapdata/Errors.h"

namespace kestrion {
namespace {

// Text that ends exactly where an unreadable page begins: a read past its end faults at once
// instead of going unnoticed in whatever memory follows.
class TextBeforeAGuardPage {
public:
    explicit TextBeforeAGuardPage(std::string_view text) : m_pageSize(static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)))
    {
        void* pages = ::mmap(nullptr, 2 * m_pageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED)
            throw std::runtime_error("cannot map two pages");
        m_pages = static_cast<char*>(pages);
        if (::mprotect(m_pages + m_pageSize, m_pageSize, PROT_NONE) != 0)
            throw std::runtime_error("cannot protect the guard page");
        char* start = m_pages + m_pageSize - text.size();
        std::memcpy(start, text.data(), text.size());
        m_text = std::string_view(start, text.size());
    }
    ~TextBeforeAGuardPage() { ::munmap(m_pages, 2 * m_pageSize); }
    TextBeforeAGuardPage(const TextBeforeAGuardPage&) = delete;
    TextBeforeAGuardPage& operator=(const TextBeforeAGuardPage&) = delete;

    std::string_view View() const { return m_text; }

private:
    std::size_t m_pageSize;
    char* m_pages = nullptr;
    std::string_view m_text;
};

// The number of a table entry is read within its item, also when the item ends the text and no
// terminating zero follows it (the library's long double reading looked for one beyond the end).
TEST(TableItemsAtTheEndOfTheText, AreReadWithinTheText)
{
    struct Case {
        const char* lengthItem;
        std::optional<Extended> feet;  // nothing: the entry is unreadable
    };
    const Case cases[] = {
        {"8131.2", 8131.2L},         {"2.5E3", 2500.0L},       {"nan", std::nullopt},  {"inf", std::nullopt},
        {"-infinity", std::nullopt}, {"nan(7)", std::nullopt}, {"+nan", std::nullopt},
    };
    for (const auto& c : cases) {
        const TextBeforeAGuardPage table(std::string("dover\r\n100\r\n") + c.lengthItem);
        const TextBeforeAGuardPage item(c.lengthItem);
        if (c.feet) {
            EXPECT_EQ(FindTrackConstants(table.View(), "dover", "TrackDat.Dat").trackLength,
                      Real::FromExtended(*c.feet))
                << c.lengthItem;
            EXPECT_TRUE(ParseNumber(item.View()).has_value()) << c.lengthItem;
        } else {
            EXPECT_THROW(FindTrackConstants(table.View(), "dover", "TrackDat.Dat"), FormatError) << c.lengthItem;
            EXPECT_EQ(ParseNumber(item.View()), std::nullopt) << c.lengthItem;
        }
    }
}

}  // namespace
}  // namespace kestrion
