/*
 * Gives a test its own folder on disk and moves file contents in and out of it unchanged, throwing
 * when a file cannot be opened for reading or written.
 */
#include "TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestrion::testing {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrion-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so pattern holds the real folder name only after this
    // succeeds.
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload reports failure without throwing, since an exception leaving a
    // destructor would end the program.
    std::filesystem::remove_all(m_path, ignored);
}

void TempDir::Write(const std::string& name, const std::string& content) const
{
    std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + File(name));
}

bool TempDir::Exists(const std::string& name) const
{
    return std::filesystem::exists(File(name));
}

std::vector<std::uint8_t> TempDir::ReadBytes(const std::string& name) const
{
    std::ifstream in(File(name), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + File(name));
    // Stream buffer iterators skip no whitespace, and an empty file gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string TempDir::ReadText(const std::string& name) const
{
    const auto bytes = ReadBytes(name);
    return {bytes.begin(), bytes.end()};
}

}  // namespace kestrion::testing
