/*
 * Attaching a time stamp to a signer always fails with an EngineError.
 */
#include "platform/signing/timestamp_client.h"

#include "platform/signing/scribox.h"

namespace scribox {

void attachTimeStamp(CMS_SignerInfo*, const std::string&)
{
    throw EngineError("time stamps are not built yet");
}

} // namespace scribox
