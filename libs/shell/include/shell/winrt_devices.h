/*
 * Gives C++ callers the vtable shapes to drive Windows device discovery, Bluetooth queries and
 * stream reading through raw interface pointers; nothing here has a body. A statics or factory
 * interface comes from activation_factory with its matching id. Its calls return either an object
 * at once or an IAsyncOperation, which wait_for_async turns into the result. Selector strings from
 * the Bluetooth statics feed the enumeration filters, and the device ids found that way go back
 * into FromIdAsync. Methods are called by slot, so reordering or removing one silently redirects
 * the calls after it. Returned interfaces are the caller's to Release, returned HSTRINGs to
 * delete.
 */
#pragma once
// Windows Runtime interfaces of device enumeration, Bluetooth devices and byte streams, shared
// by the dock's quick settings and the island's Bluetooth and media modules. Declared from
// their documented ids and method order (the mingw headers have none); under Wine the classes
// are not registered, so activation fails and the callers take their unknown values.
#include <windows.h>
#include <inspectable.h>

#include "shell/winrt.h"
#include "shell/winrt_abi.h"

namespace vm::winrt {

// Windows.Devices.Enumeration
inline constexpr GUID IID_IDeviceInformationStatics = {0xC17F100E, 0x3A46, 0x4A78, {0x80, 0x13, 0x76, 0x9D, 0xC9, 0xB9, 0x73, 0x90}};
inline constexpr GUID IID_IDeviceInformation = {0xABA0FB95, 0x4398, 0x489D, {0x8E, 0x44, 0xE6, 0x13, 0x09, 0x27, 0x01, 0x1F}};
inline constexpr GUID IID_IDeviceInformationUpdate = {0x8F315305, 0xD972, 0x44B7, {0xA3, 0x7E, 0x9E, 0x82, 0x2C, 0x78, 0x21, 0x3B}};

// Handed out ready-typed by the CreateWatcher calls, so it needs no id or QueryInterface here.
// Handlers belong in place before Start, or early events pass unseen.
struct IDeviceWatcher : IInspectable {
    // The token written here is what the matching remove call takes. The handler is typed as plain
    // IUnknown, but the object must implement the delegate interface of this particular event.
    virtual HRESULT STDMETHODCALLTYPE add_Added(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Added(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Updated(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Updated(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Removed(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Removed(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_EnumerationCompleted(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_EnumerationCompleted(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE add_Stopped(IUnknown* handler, EventToken* token) = 0;
    virtual HRESULT STDMETHODCALLTYPE remove_Stopped(EventToken token) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(int* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    // Only requests the stop: the watcher is finished when its Stopped event arrives, so handlers
    // may still run after this returns.
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
};
// Each runtime overload has a distinct name, because some C++ compilers do not lay out virtual
// overloads of one name in declaration order.
struct IDeviceInformationStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateFromIdAsync(HSTRING id, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateFromIdAsyncAdditionalProperties(HSTRING id, IInspectable* properties,
                                                                            IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllAsync(IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllAsyncDeviceClass(int device_class, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllAsyncAqsFilter(HSTRING filter, IAsyncOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindAllAsyncAqsFilterAndAdditionalProperties(HSTRING filter, IInspectable* properties,
                                                                                   IAsyncOperation** operation) = 0;
    // The four watcher calls complete synchronously and give an idle watcher, unlike the Find
    // calls above, which give an operation to wait for.
    virtual HRESULT STDMETHODCALLTYPE CreateWatcher(IDeviceWatcher** watcher) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWatcherDeviceClass(int device_class, IDeviceWatcher** watcher) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWatcherAqsFilter(HSTRING filter, IDeviceWatcher** watcher) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWatcherAqsFilterAndAdditionalProperties(HSTRING filter, IInspectable* properties,
                                                                                    IDeviceWatcher** watcher) = 0;
};
// Only the leading methods are declared. That is enough for calling, since later slots do not move
// earlier ones, but not for implementing the interface; a further method needs those before it
// declared too.
struct IDeviceInformation : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(HSTRING* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(HSTRING* name) = 0;
};
struct IDeviceInformationUpdate : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(HSTRING* id) = 0;
};

// Windows.Devices.Bluetooth
inline constexpr GUID IID_IBluetoothDeviceStatics = {0x0991DF51, 0x57DB, 0x4725, {0xBB, 0xD7, 0x84, 0xF6, 0x43, 0x27, 0xEC, 0x2C}};
inline constexpr GUID IID_IBluetoothDeviceStatics2 = {0xC29E8E2F, 0x4E14, 0x4477, {0xAA, 0x1B, 0xB8, 0xB4, 0x7E, 0x5B, 0x7E, 0xCE}};
// The low-energy statics share C++ types with the classic ones but not ids: the id must go with
// its own runtime class when the factory is requested.
inline constexpr GUID IID_IBluetoothLEDeviceStatics = {0xC8CF1A19, 0xF0B6, 0x4BF0, {0x86, 0x89, 0x41, 0x30, 0x3D, 0xE2, 0xD9, 0xF4}};
inline constexpr GUID IID_IBluetoothLEDeviceStatics2 = {0x5F12C06B, 0x3BAC, 0x43E8, {0xAD, 0x16, 0x56, 0x32, 0x71, 0xBD, 0x41, 0xC2}};

struct IBluetoothClassOfDevice : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_RawValue(UINT32* value) = 0;
    // The major class is bits 8 to 12 of the raw value: 0x240404 shifted right by 8 is 0x2404, and
    // masked with 0x1F gives 4, audio/video.
    virtual HRESULT STDMETHODCALLTYPE get_MajorClass(int* value) = 0;
};
struct IBluetoothDevice : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DeviceId(HSTRING* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HostName(IInspectable** host) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(HSTRING* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ClassOfDevice(IBluetoothClassOfDevice** value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_SdpRecords(IInspectable** records) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RfcommServices(IInspectable** services) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionStatus(int* status) = 0;
    // A Bluetooth address has 48 bits, held in the low part of the value.
    virtual HRESULT STDMETHODCALLTYPE get_BluetoothAddress(UINT64* address) = 0;
};
// Not interchangeable with IBluetoothDevice despite the similar methods: after the six
// IInspectable slots (0 to 5), get_ConnectionStatus is slot 9 here and slot 12 there.
struct IBluetoothLEDevice : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DeviceId(HSTRING* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Name(HSTRING* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_GattServices(IInspectable** services) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ConnectionStatus(int* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_BluetoothAddress(UINT64* address) = 0;
};
// FromIdAsync comes first in the statics of both device classes, and the same two selectors
// first in their second statics.
struct IBluetoothDeviceStatics : IInspectable {
    // The operation's result is an IBluetoothDevice or an IBluetoothLEDevice, depending on which
    // class's factory was asked; the shared type cannot tell them apart.
    virtual HRESULT STDMETHODCALLTYPE FromIdAsync(HSTRING id, IAsyncOperation** operation) = 0;
};
struct IBluetoothDeviceStatics2 : IInspectable {
    // The lower-case boolean is one byte, unlike the four-byte BOOL.
    virtual HRESULT STDMETHODCALLTYPE GetDeviceSelectorFromPairingState(boolean paired, HSTRING* selector) = 0;
    // Status uses the values of get_ConnectionStatus: 0 disconnected, 1 connected.
    virtual HRESULT STDMETHODCALLTYPE GetDeviceSelectorFromConnectionStatus(int status, HSTRING* selector) = 0;
};
using IBluetoothLEDeviceStatics = IBluetoothDeviceStatics;
using IBluetoothLEDeviceStatics2 = IBluetoothDeviceStatics2;

// Windows.Storage.Streams
inline constexpr GUID IID_IBuffer = {0x905A0FE0, 0xBC53, 0x11DF, {0x8C, 0x49, 0x00, 0x1E, 0x4F, 0xC6, 0x86, 0xDA}};
inline constexpr GUID IID_IRandomAccessStream = {0x905A0FE1, 0xBC53, 0x11DF, {0x8C, 0x49, 0x00, 0x1E, 0x4F, 0xC6, 0x86, 0xDA}};
inline constexpr GUID IID_IDataReaderStatics = {0x11FCBFC8, 0xF93A, 0x471B, {0xB1, 0x21, 0xF3, 0x79, 0xE3, 0x49, 0x31, 0x3C}};
inline constexpr GUID IID_IDataReaderFactory = {0xD7527847, 0x57DA, 0x4E15, {0x91, 0x4C, 0x06, 0x80, 0x66, 0x99, 0xA0, 0x98}};

struct IBuffer : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Capacity(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Length(UINT32* value) = 0;
};
// Serves as a typed handle to pass to CreateDataReader. A random-access stream pointer must not be
// cast to it, as each interface has its own vtable; GetInputStreamAt supplies a proper one.
struct IInputStream : IInspectable {};
struct IRandomAccessStream : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Size(UINT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Size(UINT64 value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputStreamAt(UINT64 position, IInputStream** stream) = 0;
};
struct IRandomAccessStreamReference : IInspectable {
    // The result is a content-type stream interface without size or position methods of its own,
    // so it must be queried for IID_IRandomAccessStream before get_Size or GetInputStreamAt is
    // called.
    virtual HRESULT STDMETHODCALLTYPE OpenReadAsync(IAsyncOperation** operation) = 0;
};
// Over a stream, bytes must be brought in with LoadAsync before the Read calls can take them; over
// a buffer they are there from the start.
struct IDataReader : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE get_UnconsumedBufferLength(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_UnicodeEncoding(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_UnicodeEncoding(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ByteOrder(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ByteOrder(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_InputStreamOptions(int* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_InputStreamOptions(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadByte(BYTE* value) = 0;
    // The array must hold length bytes, and asking for more than get_UnconsumedBufferLength
    // reports fails.
    virtual HRESULT STDMETHODCALLTYPE ReadBytes(UINT32 length, BYTE* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBuffer(UINT32 length, IInspectable** buffer) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadBoolean(boolean* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadGuid(GUID* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt16(INT16* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt32(INT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadInt64(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt16(UINT16* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt32(UINT32* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadUInt64(UINT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadSingle(FLOAT* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadDouble(DOUBLE* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadString(UINT32 length, HSTRING* value) = 0;
    // The runtime's date and time-span structures each wrap a single 64-bit count of 100 ns units,
    // so a plain INT64 pointer matches both.
    virtual HRESULT STDMETHODCALLTYPE ReadDateTime(INT64* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadTimeSpan(INT64* value) = 0;
    // The result is a UINT32 count of bytes loaded, which can be below the request: asking for 100
    // with 60 left gives 60.
    virtual HRESULT STDMETHODCALLTYPE LoadAsync(UINT32 count, IAsyncOperation** operation) = 0;
};
struct IDataReaderStatics : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE FromBuffer(IBuffer* buffer, IDataReader** reader) = 0;
};
struct IDataReaderFactory : IInspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateDataReader(IInputStream* input, IDataReader** reader) = 0;
};

}  // namespace vm::winrt
