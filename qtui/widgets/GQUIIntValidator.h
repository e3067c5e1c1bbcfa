#pragma once

#include <QValidator>

#include <cstdint>

// Accepts the canonical decimal text of an integer between a lowest and a
// highest value; fixup repairs any other input to the nearest value in range.
class GQUIIntValidator : public QValidator
{
public:
    explicit GQUIIntValidator(QObject* parent = nullptr);

    void SetBottom(int32_t bottom) { mBottom = bottom; }
    int32_t GetBottom() const { return mBottom; }
    int32_t GetTop() const { return mTop; }

    // The cursor position is neither read nor changed.
    State validate(QString& input, int& position) const override;
    void fixup(QString& input) const override;

private:
    int32_t mBottom;
    int32_t mTop;
};
