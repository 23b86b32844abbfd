#pragma once
// Opaque place in a list or map, as the collections hand it out; NULL ends an iteration.
struct KvPositionTag;
typedef KvPositionTag* POSITION;
