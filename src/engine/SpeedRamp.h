#pragma once

/** The speed the transport hands the reel mechanics, sample by sample: the
    motor's command approaches the block's commanded speed with a time constant
    of about a third of a second (a sixth when stopping), and snaps onto it once
    within 0.0001 of play speed. A hand on the tape follows its command at once.

    The transport sets the command once per block; the tape section steps the
    ramp once per sample. Everything here is the audio thread's, apart from
    prepare(). */
class SpeedRamp
{
public:
    /** The rate the ramp steps at (an unprepared ramp steps as at 48 kHz);
        stops the ramp. Message thread, while no block runs. */
    void prepare (double sampleRate) noexcept;

    /** This block's command, in multiples of play speed. Audio thread. */
    void setCommanded (double speed) noexcept { commanded = speed; }
    double getCommanded() const noexcept { return commanded; }

    /** Where the ramp stands: the speed last handed out, or one set outright
        (a locate, a steady record, a stop at the tape's end). Audio thread. */
    void setCurrent (double speed) noexcept { current = speed; }
    double getCurrent() const noexcept { return current; }

    /** Steps the ramp by one sample and returns the speed for the reel
        mechanics; `byHand` (the hand state) takes the command at once. Audio thread. */
    double next (bool byHand) noexcept;

private:
    double sampleRate = 0.0;
    double commanded = 0.0;
    double current = 0.0;
};
