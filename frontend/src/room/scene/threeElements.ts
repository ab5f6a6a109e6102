// The three.js classes the room's JSX names (`<mesh>`, `<boxGeometry>` …): the scene binding's canvas
// registers these as its elements in place of the whole three.js namespace (vite.config.ts points its
// import there), so the bundle keeps only the parts of three.js the room uses. An element missing here
// fails as the scene mounts; threeElements.test.ts checks every element the scene's files name.
export {
  AmbientLight,
  BoxGeometry,
  CapsuleGeometry,
  CircleGeometry,
  Color,
  ConeGeometry,
  CylinderGeometry,
  DirectionalLight,
  EdgesGeometry,
  Group,
  HemisphereLight,
  InstancedMesh,
  LineBasicMaterial,
  LineSegments,
  Mesh,
  MeshBasicMaterial,
  MeshLambertMaterial,
  MeshStandardMaterial,
  PlaneGeometry,
  PointLight,
  RingGeometry,
  SphereGeometry,
  Sprite,
  SpriteMaterial,
  TorusGeometry,
} from "three";
