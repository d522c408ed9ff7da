#pragma once

namespace Tavelo {

// A module of the hosted services, brought up once by CloudServicesManager.
class ICloudServiceModule {
public:
    virtual ~ICloudServiceModule() = default;
    virtual void InitModule() = 0;
};

} // namespace Tavelo
