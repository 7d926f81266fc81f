target_sources (tamberlo_core PRIVATE
    engine/BrevoxaAudioProcessor.cpp
    engine/BrevoxaAudioProcessor_Callback.cpp
    engine/BrevoxaAudioProcessor_Device.cpp
    engine/BrevoxaAudioProcessor_Parameters.cpp
    engine/EngineFolders.cpp
    engine/BrevoxaAudioProcessor_Defects.cpp
    engine/ElasticWriteKernel.cpp
    engine/TapeChannel.cpp
    engine/TapeTrack.cpp)
