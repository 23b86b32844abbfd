#pragma once
// Root of the class library's polymorphic classes. Like MFC's, it cannot be copied: derived
// collections copy through Copy()/Append().
class CObject {
public:
    virtual ~CObject() = default;

    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

protected:
    CObject() = default;
};
