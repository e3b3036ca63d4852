#include "machines/common/firmware_slot.h"

#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace brisel::machines {
namespace {

uint64_t digest_of(const RomDigestRule& rule, const uint8_t* image, size_t size, romingest::DigestForm form) {
    if (rule.first < rule.base || rule.last < rule.first || rule.last - rule.base >= size) return 0;
    return romingest::identity_digest(rule.basis, image + (rule.first - rule.base),
                                      rule.last - rule.first + 1u, form);
}

// The path as it is echoed in a UCI line or the journal: a control character in it (a line
// break in an environment value) would end the line early and make the rest a command of
// its own, so each becomes '?'. The room is that of a ROM path: nothing is cut.
void printable_path(const char* path, char* out, size_t room) {
    size_t i = 0;
    for (; path[i] != '\0' && i + 1 < room; ++i) {
        const unsigned char c = static_cast<unsigned char>(path[i]);
        out[i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    out[i] = '\0';
}

}  // namespace

RomLoad rom_load(toolkit::FrontEndUnit& io, const FirmwareSlot& slot, const char* path,
                 const RomDigestRule& rule, const RomFileTexts& texts, uint8_t* dest, uint64_t* digest) {
    *digest = 0;
    const FirmwareImage& image = slot.image();
    const size_t size = image.expected_size;
    if (path == nullptr || path[0] == '\0') {
        if (!image.present()) return RomLoad::kAbsent;
        std::memcpy(dest, image.bytes, size);
        return RomLoad::kBuiltIn;
    }
    char shown[1100];
    printable_path(path, shown, sizeof shown);
    const FirmwareImage& built_in = slot.reference();
    if (!built_in.present()) {
        io.journal_write(
            "fichier ROM %s refuse : aucune image %s integree a la construction pour le comparer", shown,
            built_in.file_name);
        return RomLoad::kNoBuiltIn;
    }
    // Only a regular file is read: a FIFO or a device named here would hold the open (and
    // with it the unit's command loop) for as long as nobody writes to it.
    platform::RegularFileProblem problem = platform::regular_file_ok;
    std::FILE* file = platform::open_regular_file(path, "rb", &problem);
    size_t got = 0;
    if (file != nullptr) {
        got = std::fread(dest, 1, size, file);
        std::fclose(file);
    }
    if (file == nullptr || got < size) {
        if (problem == platform::regular_file_not_regular)
            io.journal_write("fichier ROM %s refuse : ce n'est pas un fichier ordinaire", shown);
        io.uci_send(texts.unreadable_info, shown);
        return RomLoad::kUnreadable;
    }
    *digest = digest_of(rule, dest, size, rule.form);
    if (*digest != built_in.digest || built_in.digest == 0) {
        io.uci_send("%s", texts.differs_info);
        io.journal_write(texts.differs_journal, static_cast<unsigned long long>(digest_of(
                                                    rule, dest, size, romingest::DigestForm::kFinal)));
        return RomLoad::kDiffers;
    }
    return RomLoad::kFile;
}

}  // namespace brisel::machines
