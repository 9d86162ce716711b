/*
 * Plays sound files through one shared QSoundEffect, and makes beeps by writing a generated
 * sine-tone wave file into a temporary folder and playing that file like any other. Each frequency
 * and duration pair gets its own file, written by the first beep that asks for it and reused by
 * later ones. Beep holds its caller in a local event loop for the tone's length, so beeps in a row
 * follow one another.
 */
#include "app/gui/QtSoundOutput.h"

#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <numbers>

namespace corvane {

namespace {

constexpr int kSampleRate = 22050;

// Appends the low `size` bytes of value, least significant first, as the wave header needs; 22050
// with size 4 gives 0x22 0x56 0x00 0x00.
void PutLe(QByteArray& bytes, std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A mono 16-bit PCM wave file holding one sine tone.
QByteArray ToneWave(int frequencyHz, int durationMs) {
    // 200 ms gives 22050 * 200 / 1000 = 4410 samples, which take 8820 data bytes at two bytes
    // each.
    const auto samples = static_cast<std::uint32_t>(kSampleRate * durationMs / 1000);
    QByteArray wave("RIFF");
    // The RIFF size counts what follows this field: the 36 header bytes written below plus the
    // sample data.
    PutLe(wave, 36 + samples * 2, 4);
    wave.append("WAVEfmt ");
    PutLe(wave, 16, 4);
    PutLe(wave, 1, 2);  // PCM
    PutLe(wave, 1, 2);  // mono
    PutLe(wave, kSampleRate, 4);
    PutLe(wave, kSampleRate * 2, 4);
    PutLe(wave, 2, 2);
    PutLe(wave, 16, 2);
    wave.append("data");
    PutLe(wave, samples * 2, 4);
    for (std::uint32_t i = 0; i < samples; ++i) {
        const double phase = 2 * std::numbers::pi * frequencyHz * i / kSampleRate;
        // An amplitude of 12000 keeps the tone below the 16-bit limit of 32767; the signed sample
        // is written as its two's-complement bit pattern.
        PutLe(wave, static_cast<std::uint16_t>(static_cast<std::int16_t>(12000 * std::sin(phase))),
              2);
    }
    return wave;
}

}  // namespace

void QtSoundOutput::PlayFile(const std::string& path) {
    effect_.setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
    effect_.play();
}

void QtSoundOutput::Beep(int frequencyHz, int durationMs) {
    // The folder and its tone files last as long as this object.
    if (!toneDir_) toneDir_ = std::make_unique<QTemporaryDir>();
    if (!toneDir_->isValid()) return;
    const QString path =
        toneDir_->filePath(QStringLiteral("tone-%1-%2.wav").arg(frequencyHz).arg(durationMs));
    QFile file(path);
    // An existing file for this pair is played as it is; a file that cannot be opened or written
    // means no beep.
    if (!file.exists() &&
        (!file.open(QIODevice::WriteOnly) || file.write(ToneWave(frequencyHz, durationMs)) < 0))
        return;
    file.close();
    PlayFile(path.toStdString());
    // Beep returns only after durationMs, while other events go on being handled.
    QEventLoop wait;
    QTimer::singleShot(durationMs, &wait, &QEventLoop::quit);
    wait.exec();
}

}  // namespace corvane
