target_sources (tamberlo_core PRIVATE
    engine/BrevoxaAudioProcessor.cpp
    engine/BrevoxaAudioProcessor_Callback.cpp
    engine/BrevoxaAudioProcessor_Defects.cpp
    engine/BrevoxaAudioProcessor_Device.cpp
    engine/BrevoxaAudioProcessor_Parameters.cpp
    engine/BrevoxaAudioProcessor_Transport.cpp
    engine/ElasticWriteKernel.cpp
    engine/EngineFolders.cpp
    engine/EngineParameters.cpp
    engine/TapeChannel.cpp
    engine/TapeTrack.cpp
    engine/TapeTransport.cpp)
target_sources (tamberlo_core PRIVATE
    engine/BrevoxaAudioProcessor_Notices.cpp
    engine/EnginePostBox.cpp
    engine/SoundVoice.cpp)
