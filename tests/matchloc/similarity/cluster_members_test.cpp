// The record of one cut's clusters, the listing path and the options.
#include "matchloc/similarity/cluster_members.h"

#include <gtest/gtest.h>

#include "matchloc/similarity/cluster_listing.h"
#include "matchloc/similarity/cluster_options.h"

namespace {

using Shorts = std::vector<std::int16_t>;

TEST(ClusterMembers, SlotsBySizeWithAscendingMembers)
{
    // Cluster 0: events 1, 4, 5; cluster 1: event 0; cluster 2: events 2, 3.
    const int index[] = {1, 0, 2, 2, 0, 0};
    ClusterMembers m;
    m.Build(3, index, 6);
    EXPECT_EQ(m.count, 3);
    EXPECT_EQ(m.sizes, (Shorts{1, 2, 3}));
    EXPECT_EQ(m.clusterIds, (Shorts{1, 2, 0}));
    ASSERT_EQ(m.members.size(), 3u);
    EXPECT_EQ(m.members[0], (Shorts{0}));
    EXPECT_EQ(m.members[1], (Shorts{2, 3}));
    EXPECT_EQ(m.members[2], (Shorts{1, 4, 5}));
    EXPECT_EQ(m.Free(), 0);
    EXPECT_EQ(m.count, 0);
    EXPECT_TRUE(m.sizes.empty() && m.members.empty() && m.clusterIds.empty());
}

TEST(ClusterMembers, IndicesOutsideTheClustersAreLeftOut)
{
    const int index[] = {0, 5, -1, 1};
    ClusterMembers m;
    m.Build(2, index, 4);
    EXPECT_EQ(m.sizes, (Shorts{1, 1}));
    EXPECT_EQ(m.members[0].size() + m.members[1].size(), 2u);
    m.Build(40000, index, 4);
    EXPECT_EQ(m.count, 0);
    EXPECT_TRUE(m.members.empty());
}

TEST(ClusterListingPath, LastFourCharactersReplaced)
{
    EXPECT_EQ(Cluster_Listing_Path("/out/CC_templates.txt"), "/out/CC_templates_cluster.txt");
    EXPECT_EQ(Cluster_Listing_Path("/out/report"), "/out/re_cluster.txt");
    EXPECT_EQ(Cluster_Listing_Path("abc"), "_cluster.txt");
}

TEST(ClusterOptions, Defaults)
{
    ClusterOptions o;
    o.fCCRepEvt = 0.1f;
    o.nMode = 9;
    Init_ClusterOptions(&o);
    EXPECT_EQ(o.fTimeBeforeP, -5.0f);
    EXPECT_EQ(o.fTimeAfterP, 10.0f);
    EXPECT_EQ(o.fTaper, 0.05f);
    EXPECT_EQ(o.fCCDetect, 0.7f);
    EXPECT_EQ(o.fCCRepEvt, 0.95f);
    EXPECT_EQ(o.nMode, 1);
    EXPECT_EQ(o.bTaper, 0);
}

}  // namespace
