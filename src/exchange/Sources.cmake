target_sources (tamberlo_core PRIVATE
    exchange/BrevoxaAudioProcessor_Mixdown.cpp
    exchange/BrevoxaAudioProcessor_Print.cpp
    exchange/BrevoxaAudioProcessor_Stems.cpp
    exchange/ImportJob.cpp
    exchange/ImportResampler.cpp
    exchange/ImportSource.cpp
    exchange/StereoGroupMessage.cpp
    exchange/TapePrinter.cpp
    exchange/TrackNameMessage.cpp)
