// Any text with any lowest value: fixup gives the canonical text of a value in
// range, which validate accepts; validate never changes its input.
#include "qtui/widgets/GQUIIntValidator.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    int32_t bottom = 0;
    std::memcpy(&bottom, data, sizeof bottom);
    const QString typed =
        QString::fromUtf8(reinterpret_cast<const char*>(data + 4), static_cast<qsizetype>(size - 4));
    GQUIIntValidator validator;
    validator.SetBottom(bottom);

    QString input = typed;
    int position = 0;
    const QValidator::State state = validator.validate(input, position);
    if (input != typed || position != 0)
        std::abort();

    QString repaired = typed;
    validator.fixup(repaired);
    bool ok = false;
    const int value = repaired.toInt(&ok, 10);
    if (!ok || value < bottom || repaired != QString::number(value))
        std::abort();
    if (validator.validate(repaired, position) != QValidator::Acceptable)
        std::abort();
    if (state == QValidator::Acceptable && repaired != typed)
        std::abort();
    return 0;
}
