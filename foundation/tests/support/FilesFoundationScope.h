#pragma once

// Runs the foundation for the life of a test. Until foundation start installs
// the built-in encodings itself, the scope installs them (and removes them
// again), so that texts and paths work.

#include "foundation/core/GBasicFramework.h"
#include "foundation/text/GUTF8Encoding.h"
#include "support/EncodingTestSupport.h"

namespace files_test {

class FoundationScope
{
public:
	FoundationScope()
	{
		if (GUnicodeEncoding::GetInstance() == nullptr)
		{
			mInstalled = true;
			encoding_test::InstallBuiltInEncodings();
			GUTF8Encoding::SetInstance(new GUTF8Encoding);
		}
	}

	~FoundationScope()
	{
		if (mInstalled)
		{
			GUTF8Encoding::SetInstance(nullptr);
			encoding_test::RemoveBuiltInEncodings();
		}
	}

	FoundationScope(const FoundationScope&) = delete;
	FoundationScope& operator=(const FoundationScope&) = delete;

private:
	GBasicFramework mFramework;
	bool mInstalled = false;
};

} // namespace files_test
