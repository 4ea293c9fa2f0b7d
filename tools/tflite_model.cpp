/*
 * Turns the bytes of a .tflite file into a Model by walking the flatbuffer in place, without
 * generated schema code. LoadModel reads the file and hands it to ParseModel, which starts at the
 * root table and collects operator names, then tensors, then operators, because each operator
 * refers to the other two by index. Table resolves numbered fields to file positions and Buffer
 * does the bounds-checked reads. Errors travel as exceptions inside the parser and become a false
 * result with a message in ParseModel.
 */
#include "tools/tflite_model.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "net/half_float.h"

namespace tflite_file {
namespace {

// Builtin operator codes of the TFLite schema, by value.
const char* const kBuiltinNames[] = {
    "ADD", "AVERAGE_POOL_2D", "CONCATENATION", "CONV_2D", "DEPTHWISE_CONV_2D", "DEPTH_TO_SPACE",
    "DEQUANTIZE", "EMBEDDING_LOOKUP", "FLOOR", "FULLY_CONNECTED", "HASHTABLE_LOOKUP", "L2_NORMALIZATION",
    "L2_POOL_2D", "LOCAL_RESPONSE_NORMALIZATION", "LOGISTIC", "LSH_PROJECTION", "LSTM", "MAX_POOL_2D",
    "MUL", "RELU", "RELU_N1_TO_1", "RELU6", "RESHAPE", "RESIZE_BILINEAR", "RNN", "SOFTMAX",
    "SPACE_TO_DEPTH", "SVDF", "TANH", "CONCAT_EMBEDDINGS", "SKIP_GRAM", "CALL", "CUSTOM",
    "EMBEDDING_LOOKUP_SPARSE", "PAD", "UNIDIRECTIONAL_SEQUENCE_RNN", "GATHER", "BATCH_TO_SPACE_ND",
    "SPACE_TO_BATCH_ND", "TRANSPOSE", "MEAN", "SUB", "DIV", "SQUEEZE", "UNIDIRECTIONAL_SEQUENCE_LSTM",
    "STRIDED_SLICE", "BIDIRECTIONAL_SEQUENCE_RNN", "EXP", "TOPK_V2", "SPLIT", "LOG_SOFTMAX", "DELEGATE",
    "BIDIRECTIONAL_SEQUENCE_LSTM", "CAST", "PRELU", "MAXIMUM", "ARG_MAX", "MINIMUM", "LESS", "NEG",
    "PADV2", "GREATER", "GREATER_EQUAL", "LESS_EQUAL", "SELECT", "SLICE", "SIN", "TRANSPOSE_CONV",
    "SPARSE_TO_DENSE", "TILE", "EXPAND_DIMS", "EQUAL", "NOT_EQUAL", "LOG", "SUM", "SQRT", "RSQRT",
    "SHAPE", "POW", "ARG_MIN", "FAKE_QUANT", "REDUCE_PROD", "REDUCE_MAX", "PACK", "LOGICAL_OR",
    "ONE_HOT", "LOGICAL_AND", "LOGICAL_NOT", "UNPACK", "REDUCE_MIN", "FLOOR_DIV", "REDUCE_ANY",
    "SQUARE", "ZEROS_LIKE", "FILL", "FLOOR_MOD", "RANGE", "RESIZE_NEAREST_NEIGHBOR", "LEAKY_RELU",
    "SQUARED_DIFFERENCE", "MIRROR_PAD", "ABS", "SPLIT_V", "UNIQUE", "CEIL", "REVERSE_V2", "ADD_N",
    "GATHER_ND", "COS", "WHERE", "RANK", "ELU", "REVERSE_SEQUENCE", "MATRIX_DIAG", "QUANTIZE",
    "MATRIX_SET_DIAG", "ROUND", "HARD_SWISH"};

// Bounds-checked access to one flatbuffer; every failure throws.
class Buffer {
public:
    explicit Buffer(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

    // Copies with memcpy because a position in the file need not be aligned for T. Bytes are taken
    // in host order, which matches the little-endian file format on little-endian machines.
    template <typename T>
    T Read(size_t pos) const {
        if (pos + sizeof(T) > bytes_.size()) throw std::runtime_error("read beyond the end of the file");
        T value;
        std::memcpy(&value, bytes_.data() + pos, sizeof(T));
        return value;
    }
    const uint8_t* At(size_t pos, size_t count) const {
        // The second test catches a sum that wraps around size_t, which would otherwise look like
        // a small, valid end position.
        if (pos + count > bytes_.size() || pos + count < pos) throw std::runtime_error("data beyond the end of the file");
        return bytes_.data() + pos;
    }
    size_t Size() const { return bytes_.size(); }

private:
    // Held by reference, so the byte vector has to outlive this Buffer and the tables that read
    // through it.
    const std::vector<uint8_t>& bytes_;
};

// View of one flatbuffer table. It stores only positions, and fields are looked up by their schema
// index through the vtable, which lists where each field lies relative to the table start.
class Table {
public:
    Table(const Buffer& buffer, size_t pos) : buffer_(&buffer), pos_(pos) {
        // The table starts with a signed distance back to its vtable, so the vtable may lie on
        // either side: at position 100, a stored 40 gives 60 and a stored -40 gives 140.
        vtable_ = pos - static_cast<size_t>(static_cast<int64_t>(buffer.Read<int32_t>(pos)));
        vtableSize_ = buffer.Read<uint16_t>(vtable_);
    }

    // Position of field i, 0 when the field is absent.
    size_t Field(int i) const {
        // The vtable opens with two 16-bit sizes, its own and the table's, hence the 4. Field 3
        // has its entry at byte 10 and needs a vtable of at least 12 bytes; a shorter one, as
        // older writers produce, means the field is absent.
        const size_t entry = 4 + 2 * static_cast<size_t>(i);
        if (entry + 2 > vtableSize_) return 0;
        const uint16_t offset = buffer_->Read<uint16_t>(vtable_ + entry);
        return offset ? pos_ + offset : 0;
    }
    // Flatbuffer writers may leave out a field that equals its schema default, so the fallback
    // must be that default and not just a convenient value.
    template <typename T>
    T Scalar(int i, T fallback) const {
        const size_t at = Field(i);
        return at ? buffer_->Read<T>(at) : fallback;
    }
    // Target of an offset field, 0 when absent.
    size_t Ref(int i) const {
        const size_t at = Field(i);
        // Offsets count from the field's own position, not from the table: a field at 100 holding
        // 24 points to 124.
        return at ? at + buffer_->Read<uint32_t>(at) : 0;
    }
    bool Has(int i) const { return Field(i) != 0; }
    // Call only after Has(i), since an absent field gives position 0, which is not a table.
    Table Sub(int i) const { return Table(*buffer_, Ref(i)); }

    uint32_t VectorLength(int i) const {
        const size_t at = Ref(i);
        return at ? buffer_->Read<uint32_t>(at) : 0;
    }
    template <typename T>
    std::vector<T> Vector(int i) const {
        std::vector<T> values;
        const size_t at = Ref(i);
        if (!at) return values;
        const uint32_t count = buffer_->Read<uint32_t>(at);
        // The range is checked before the resize, so a corrupt count throws here instead of
        // requesting a huge allocation. The elements begin after the 4-byte count.
        const uint8_t* data = buffer_->At(at + 4, static_cast<size_t>(count) * sizeof(T));
        values.resize(count);
        std::memcpy(values.data(), data, static_cast<size_t>(count) * sizeof(T));
        return values;
    }
    // Element j of a vector of tables.
    Table TableAt(int i, uint32_t j) const {
        const size_t at = Ref(i);
        const size_t element = at + 4 + 4 * static_cast<size_t>(j);
        return Table(*buffer_, element + buffer_->Read<uint32_t>(element));
    }
    std::string String(int i) const {
        const size_t at = Ref(i);
        if (!at) return std::string();
        const uint32_t length = buffer_->Read<uint32_t>(at);
        const uint8_t* data = buffer_->At(at + 4, length);
        return std::string(reinterpret_cast<const char*>(data), length);
    }

private:
    const Buffer* buffer_;
    size_t pos_;
    size_t vtable_;
    uint16_t vtableSize_;
};

std::string BuiltinName(int32_t code) {
    const int32_t known = static_cast<int32_t>(sizeof(kBuiltinNames) / sizeof(kBuiltinNames[0]));
    if (code >= 0 && code < known) return kBuiltinNames[code];
    // A code past the name list still gets a distinct name, such as BUILTIN_200, so parsing goes
    // on and the user of the model decides whether it can handle the operator.
    return "BUILTIN_" + std::to_string(code);
}

// The field numbers depend on the kind of options table, and that is chosen by operator name, so
// out->op must be set before the call. Without an options table, or for an operator not listed
// here, the defaults in Operator stay.
void ReadOptions(const Table& op, Operator* out) {
    if (!op.Has(4)) return;
    const Table o = op.Sub(4);
    const std::string& name = out->op;
    if (name == "CONV_2D") {
        // The fallbacks are schema defaults: a stride missing from an existing options table reads
        // as 0, not as the 1 Operator starts with, while a missing dilation reads as 1.
        out->padding = o.Scalar<int8_t>(0, 0);
        out->strideW = o.Scalar<int32_t>(1, 0);
        out->strideH = o.Scalar<int32_t>(2, 0);
        out->activation = o.Scalar<int8_t>(3, 0);
        out->dilationW = o.Scalar<int32_t>(4, 1);
        out->dilationH = o.Scalar<int32_t>(5, 1);
    } else if (name == "DEPTHWISE_CONV_2D") {
        out->padding = o.Scalar<int8_t>(0, 0);
        out->strideW = o.Scalar<int32_t>(1, 0);
        out->strideH = o.Scalar<int32_t>(2, 0);
        // The multiplier takes slot 3, so activation and dilations sit one slot later than in
        // CONV_2D.
        out->depthMultiplier = o.Scalar<int32_t>(3, 0);
        out->activation = o.Scalar<int8_t>(4, 0);
        out->dilationW = o.Scalar<int32_t>(5, 1);
        out->dilationH = o.Scalar<int32_t>(6, 1);
    } else if (name == "MAX_POOL_2D" || name == "AVERAGE_POOL_2D") {
        out->padding = o.Scalar<int8_t>(0, 0);
        out->strideW = o.Scalar<int32_t>(1, 0);
        out->strideH = o.Scalar<int32_t>(2, 0);
        out->filterW = o.Scalar<int32_t>(3, 0);
        out->filterH = o.Scalar<int32_t>(4, 0);
        out->activation = o.Scalar<int8_t>(5, 0);
    } else if (name == "ADD" || name == "MUL" || name == "SUB" || name == "DIV" || name == "FULLY_CONNECTED") {
        out->activation = o.Scalar<int8_t>(0, 0);
    } else if (name == "CONCATENATION") {
        out->axis = o.Scalar<int32_t>(0, 0);
        out->activation = o.Scalar<int8_t>(1, 0);
    } else if (name == "RESIZE_BILINEAR") {
        out->alignCorners = o.Scalar<uint8_t>(2, 0) != 0;
        out->halfPixelCenters = o.Scalar<uint8_t>(3, 0) != 0;
    } else if (name == "MEAN" || name == "SUM" || name == "REDUCE_MAX") {
        out->keepDims = o.Scalar<uint8_t>(0, 0) != 0;
    }
}

// Fills in the constant data of a tensor whose type, shape and name are already set. A tensor
// without data returns early and keeps constant false, which is how computed tensors are told
// apart from weights.
void ReadTensorData(const Buffer& file, const Table& model, uint32_t bufferCount, Tensor* tensor,
                    int32_t bufferIndex) {
    // Buffer 0 is by convention the empty buffer, so it means no data.
    if (bufferIndex <= 0 || static_cast<uint32_t>(bufferIndex) >= bufferCount) return;
    const Table buffer = model.TableAt(4, static_cast<uint32_t>(bufferIndex));
    const uint8_t* data = nullptr;
    size_t bytes = 0;
    if (buffer.Has(0)) {
        const size_t at = buffer.Ref(0);
        bytes = file.Read<uint32_t>(at);
        data = file.At(at + 4, bytes);
    } else if (buffer.Has(1)) {  // data stored after the flatbuffer, addressed from the file start
        const uint64_t offset = buffer.Scalar<uint64_t>(1, 0);
        bytes = static_cast<size_t>(buffer.Scalar<uint64_t>(2, 0));
        // An offset of 0 or 1 does not address data, so the tensor stays non-constant.
        if (offset > 1) data = file.At(static_cast<size_t>(offset), bytes);
    }
    if (!data || bytes == 0) return;
    const int64_t count = tensor->Elements();
    size_t elementBytes = 0;
    switch (tensor->type) {
        case kFloat32: case kInt32: elementBytes = 4; break;
        case kFloat16: elementBytes = 2; break;
        // Reached only for tensors with data; a computed tensor of another type loads without
        // complaint.
        default: throw std::runtime_error("tensor " + tensor->name + " has a data type the reader does not know");
    }
    // Ties the shape to the stored size, so the loop below stays inside the data: a float16 tensor
    // of shape {1, 3} must have exactly 6 bytes.
    if (static_cast<int64_t>(bytes) != count * static_cast<int64_t>(elementBytes))
        throw std::runtime_error("tensor " + tensor->name + " has a buffer of the wrong size");
    tensor->constant = true;
    tensor->values.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* p = data + i * static_cast<int64_t>(elementBytes);
        if (tensor->type == kFloat32) {
            float v;
            std::memcpy(&v, p, 4);
            tensor->values[i] = v;
        } else if (tensor->type == kInt32) {
            int32_t v;
            std::memcpy(&v, p, 4);
            // Exact for magnitudes up to 2^24; larger integers may be rounded.
            tensor->values[i] = static_cast<float>(v);
        } else {
            uint16_t h;
            std::memcpy(&h, p, 2);
            // Appended in step with values, so halves[i] is the raw form of values[i].
            tensor->halves.push_back(h);
            tensor->values[i] = HalfToFloat(h);
        }
    }
}

}  // namespace

int64_t Tensor::Elements() const {
    // Starting at 1 makes an empty shape count as a scalar with one element; a zero dimension
    // gives 0.
    int64_t n = 1;
    for (int32_t d : shape) n *= d;
    return n;
}

// Linear search; if names repeat, the lowest index wins.
int32_t Model::FindTensor(const std::string& name) const {
    for (size_t i = 0; i < tensors.size(); ++i)
        if (tensors[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

float HalfToFloat(uint16_t half) { return HalfBitsToFloat(half); }

bool ParseModel(const std::vector<uint8_t>& bytes, Model* model, std::string* error) {
    *model = Model();
    // Anything thrown below, including by the standard library, ends in the handler, which clears
    // the model so that the caller never sees a partly filled one.
    try {
        const Buffer file(bytes);
        if (bytes.size() < 8 || std::memcmp(bytes.data() + 4, "TFL3", 4) != 0)
            throw std::runtime_error("not a TFLite model (no TFL3 identifier)");
        // The file begins with the offset of the root table, and the identifier follows at byte 4.
        const Table root(file, file.Read<uint32_t>(0));
        if (root.VectorLength(2) < 1) throw std::runtime_error("the model has no subgraph");

        std::vector<std::string> opNames;
        for (uint32_t i = 0; i < root.VectorLength(1); ++i) {
            const Table code = root.TableAt(1, i);
            // The operator code has an old 8-bit field and a newer 32-bit one. Codes that do not
            // fit the old field store 127 there, so the larger value is the real one: 127 and 150
            // give 150, while 3 with the new field absent gives 3.
            const int32_t builtin = std::max<int32_t>(code.Scalar<int8_t>(0, 0), code.Scalar<int32_t>(3, 0));
            // Code 32 is CUSTOM, for which the name stored in the model is used. One entry is
            // added per code, keeping opNames indexable by an operator's code index.
            opNames.push_back(builtin == 32 ? code.String(1) : BuiltinName(builtin));
        }

        const uint32_t bufferCount = root.VectorLength(4);
        const Table graph = root.TableAt(2, 0);
        for (uint32_t i = 0; i < graph.VectorLength(0); ++i) {
            const Table t = graph.TableAt(0, i);
            Tensor tensor;
            tensor.shape = t.Vector<int32_t>(0);
            tensor.type = t.Scalar<int8_t>(1, 0);
            tensor.name = t.String(3);
            ReadTensorData(file, root, bufferCount, &tensor, static_cast<int32_t>(t.Scalar<uint32_t>(2, 0)));
            model->tensors.push_back(std::move(tensor));
        }
        model->inputs = graph.Vector<int32_t>(1);
        model->outputs = graph.Vector<int32_t>(2);
        for (uint32_t i = 0; i < graph.VectorLength(3); ++i) {
            const Table o = graph.TableAt(3, i);
            Operator op;
            const uint32_t code = o.Scalar<uint32_t>(0, 0);
            if (code >= opNames.size()) throw std::runtime_error("operator code out of range");
            op.op = opNames[code];
            op.inputs = o.Vector<int32_t>(1);
            op.outputs = o.Vector<int32_t>(2);
            op.custom = o.Vector<uint8_t>(5);
            ReadOptions(o, &op);
            // Only the upper bound is tested because -1 marks an omitted optional input; users of
            // inputs must check for it. Outputs must be real tensors, so the loop after this also
            // rejects negatives.
            for (int32_t t : op.inputs)
                if (t >= static_cast<int32_t>(model->tensors.size())) throw std::runtime_error("tensor index out of range");
            for (int32_t t : op.outputs)
                if (t < 0 || t >= static_cast<int32_t>(model->tensors.size()))
                    throw std::runtime_error("tensor index out of range");
            model->operators.push_back(std::move(op));
        }
    } catch (const std::exception& e) {
        *error = e.what();
        *model = Model();
        return false;
    }
    return true;
}

bool LoadModel(const std::string& path, Model* model, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!ParseModel(bytes, model, error)) {
        *error = path + ": " + *error;
        return false;
    }
    return true;
}

}  // namespace tflite_file
