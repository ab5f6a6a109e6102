// The parts of an internet session that the viewer reads. The core sends more; everything here is
// shown as plain text, and media only through the core's media scheme.

import type { CommandError } from "../client/errors";
import type { BoxDto, FloorPlanDto, PlanSegmentDto, WallPosterDto, WorldDto } from "../client/records";
import type { FolderViewDto } from "../client/workspaceRecords";

export type { FolderViewDto };

export interface InternetSource {
  objectId: string;
  sourceKind: string;
  rootEntryId: string;
}

export interface SpatialChunk {
  id: string;
  minGridX: number;
  maxGridX: number;
  minGridZ: number;
  maxGridZ: number;
}

/** A wall poster of a public world, with the members the viewer acts on. */
export interface InternetPoster extends WallPosterDto {
  kind: string;
  internetTargetUrl?: string | null;
  badge?: string | null;
  body?: string | null;
  altText?: string | null;
  side?: "negative" | "positive";
  heightMeters?: number;
  verticalCenterMeters?: number;
}

export interface InternetFloorPlan extends FloorPlanDto {
  segments: PlanSegmentDto[];
  wallPosters: InternetPoster[];
}

export interface InternetSession {
  sessionId: string;
  sourceUrl: string;
  /** "website_fallback" marks a converted web page. */
  profile: string;
  room: WorldDto;
  boxes: BoxDto[];
  floorPlan: InternetFloorPlan;
  sources: InternetSource[];
  spatialChunks: SpatialChunk[];
  loadedChunkIds: string[];
  returnPortalId?: string | null;
}

export interface InternetChunks {
  sessionId: string;
  chunkIds: string[];
  boxes: BoxDto[];
  floorPlan: InternetFloorPlan;
  sources: InternetSource[];
}

export type InternetContentKind = "text" | "image" | "pdf" | "video" | "audio" | "download";

export interface InternetContent {
  entryId: string;
  name: string;
  kind: InternetContentKind;
  mimeType: string;
  sizeBytes: number;
  mediaUrl: string | null;
  text: string | null;
}

/** The commands the viewer sends (the command client, or a test's fake). */
export interface InternetClient {
  loadInternetWorld(args: { requestId: string; url: string }): Promise<unknown>;
  cancelInternetWorldLoad(args: { requestId: string }): Promise<unknown>;
  closeInternetWorld(args: { sessionId: string }): Promise<unknown>;
  loadInternetWorldChunks(args: { sessionId: string; chunkIds: string[] }): Promise<unknown>;
  getInternetFolderView(args: {
    sessionId: string;
    objectId: string;
    directoryId: string;
    page?: number;
  }): Promise<unknown>;
  getInternetContent(args: { sessionId: string; objectId: string; entryId: string }): Promise<unknown>;
  downloadInternetContent(args: { sessionId: string; objectId: string; entryId: string }): Promise<unknown>;
  downloadInternetWebsiteSource(args: { sessionId: string }): Promise<unknown>;
  downloadInternetWebsiteWorld(args: { sessionId: string }): Promise<unknown>;
  openInternetWebsitePage(args: { sessionId: string }): Promise<unknown>;
}

export type ExitTarget = "room" | "worldSelector";

export type { CommandError };
